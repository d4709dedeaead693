// Checking a delivery. See check.h.
#include "engine/check.h"

#include "container/member_name.h"
#include "container/product_record.h"
#include "container/validation.h"
#include "engine/engine.h"
#include "engine/walk.h"

namespace kavel {

namespace {

CheckOutcome failed(ResultCode result, std::string problem) {
  CheckOutcome outcome;
  outcome.result = result;
  outcome.problem = std::move(problem);
  return outcome;
}

// What the delivery does after unpacking: reads the setup-program record
// and looks its name up below the destination.
CheckOutcome check_setup_program(Container& c, const Engine& engine) {
  SetupProgram setup;
  const ResultCode result = find_setup_program(c, setup);
  if (result == kNoSetupProgram) return CheckOutcome{};
  if (result != kSuccess) return failed(result, "its setup-program record is damaged");
  std::string relative;
  if (!member_relative_path(setup.name.c_str(), relative) || relative == ".")
    return failed(kCorrupted, "its setup program " + setup.name + " is not a safe name below the destination");
  if (engine.check_files.count(relative) == 0)
    return failed(kCorrupted, "its setup program " + setup.name + " is not among its files");
  return CheckOutcome{};
}

}  // namespace

CheckOutcome check_delivery(Container& c) {
  CheckOutcome outcome;
  // A digest of zeros means the file carries none: validation passes it
  // unread, and only the members' own checks below can find damage.
  outcome.has_digest = carries_digest(c);
  if (validate_packed_file(c) != kSuccess) return failed(kCorrupted, "its MD5 digest does not match");
  const ResultCode record = read_product_record(c);
  if (record != kSuccess && record != kNoProductRecord) {
    CheckOutcome damaged = failed(record, "its product record is damaged");
    damaged.has_digest = outcome.has_digest;
    return damaged;
  }

  Engine engine;
  engine.mode = EngineMode::kCheck;
  engine.check_directories.insert(".");
  outcome.result = walk_product_run(engine, c);
  if (!outcome.ok()) {
    outcome.problem = engine.problem;
    return outcome;
  }
  const CheckOutcome setup = check_setup_program(c, engine);
  if (!setup.ok()) {
    CheckOutcome damaged = setup;
    damaged.has_digest = outcome.has_digest;
    return damaged;
  }
  return outcome;
}

}  // namespace kavel
