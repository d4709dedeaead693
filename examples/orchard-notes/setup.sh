#!/bin/sh
# Setup program of Orchard Notes. The delivery starts it in the directory it
# unpacked the product into. It installs nothing: it shows what it would do.
target=${XDG_DATA_HOME:-$HOME/.local/share}/orchard-notes

echo "Orchard Notes 2.1 setup"
echo "Unpacked in: $(pwd)"
[ $# -gt 0 ] && echo "Arguments:   $*"
echo
echo "Would install into $target:"
find . -type f ! -name setup.sh | sort | sed 's|^\./|  |'
echo
echo "Would link $target/bin/orchard-notes into ~/.local/bin."
echo "Nothing was changed. Try: ./bin/orchard-notes yield"
