// The answer to --check. See check_report.h.
#include "engine/check_report.h"

#include "container/container.h"
#include "container/inspect.h"
#include "container/product_record.h"
#include "engine/check.h"
#include "platform/printable_text.h"

namespace kavel {

// A file that cannot be opened as a packed file stops here with the damaged exit code, before any
// member is checked.
int check_packed_file(const char* path, const char* name, std::FILE* out) {
  Container c;
  if (!open_inspected_file(c, path, name, out)) return kExitDamaged;
  const CheckOutcome outcome = check_delivery(c);
  if (!outcome.ok()) {
    std::fprintf(out, "%s: corrupted (%s; ERROR %d)\n", name, printable_text(outcome.problem).c_str(), int(outcome.result));
    return kExitDamaged;
  }
  // A file without a digest passes on its members' checks alone, so the line says which case it
  // was; with no product run, no member was checked at all.
  if (outcome.has_digest) {
    std::fprintf(out, "%s: intact\n", name);
  } else if (product_run_count(c) == 0) {
    std::fprintf(out, "%s: intact (it carries no product)\n", name);
  } else {
    std::fprintf(out, "%s: carries no digest; every member checked\n", name);
  }
  return kExitInspected;
}

}  // namespace kavel
