# Writes the bytes of INPUT as a C array into OUTPUT:
#   kavel_desktop_module_image and kavel_desktop_module_image_size.
#   cmake -DINPUT=... -DOUTPUT=... -P embed_file.cmake
# Bytes in the source, not an assembler include, so that a compiler cache
# sees every change of the embedded file.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"/* Generated from ${INPUT}: the desktop module, embedded. */
#include <stddef.h>
const unsigned char kavel_desktop_module_image[${size}] = {
${bytes}
};
const size_t kavel_desktop_module_image_size = ${size};
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
