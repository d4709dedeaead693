// The walk over a product run. See walk.h.
#include "engine/walk.h"

#include <cstring>
#include <deque>
#include <optional>
#include <string>

#include "container/section_reader.h"
#include "engine/directory_record.h"
#include "engine/member_decoders.h"
#include "engine/member_entry.h"
#include "engine/member_extraction.h"

namespace kavel {

namespace {

// How far the walk reads ahead of the section it handles, at most.
constexpr size_t kSectionsAhead = 512;

ResultCode read_product_record_body(Container& c, const Section& section) {
  const size_t size = format::kProductRecordSize;
  if (section.body_size() < size) return kShortRead;
  std::memcpy(c.product_record, section.body(), size);
  return kSuccess;
}

bool is_member(uint16_t type) {
  return type == format::kMember76 || type == format::kMember84 || type == format::kMember84Replace ||
         type == format::kMemberExtended;
}

ResultCode handle_section(Container& c, Engine& engine, const Section& section, DecodeJob* job) {
  const uint16_t type = section.type;
  switch (type) {
    case format::kDirectoryRecord:
      return extract_directory_record(section, engine);
    case format::kMember76:
    case format::kMember84:
    case format::kMember84Replace:
    case format::kMemberExtended:
      return extract_member(c, engine, section, job);
    case format::kProductRecordType:
      return read_product_record_body(c, section) == kSuccess
                 ? kSuccess
                 : note_problem(engine, kShortRead, "a product record", "is cut short");
    case format::kPassedOver4:
    case format::kPassedOver5:
    case format::kPassedOver6:
      return kSuccess;
    default:
      return note_problem(engine, kCorrupted, "a section", "has the unknown record type " + std::to_string(type));
  }
}

// A section read ahead of the walk: its header's verdict, and the job of
// its member's data when the decoders took it.
struct SectionAhead {
  Section section;
  ResultCode framing = kSuccess;
  DecodeJob* job = nullptr;
  bool offered = true;  // a member not yet taken for lack of room is offered again
};

// Reads the run's sections ahead of the walk, in order, and offers each
// member's data to the decoders, stopping at the first member they cannot
// take yet, at a damaged header, or at the run's end.
class RunReader {
 public:
  RunReader(Container& c, uint32_t count, MemberDecoders* decoders)
      : c_(c), run_start_(product_run_start(c)), position_(run_start_), left_(count), decoders_(decoders) {
    c.run_start = run_start_;
  }

  // The next section, reading more ahead first. Null once the run is read.
  SectionAhead* next() {
    read_ahead();
    return ahead_.empty() ? nullptr : &ahead_.front();
  }

  // The walk is done with the section that next() gave.
  void done() {
    if (ahead_.front().job) decoders_->release(ahead_.front().job);
    ahead_.pop_front();
  }

 private:
  void read_ahead() {
    if (decoders_ && !ahead_.empty() && !decoders_->wants_more()) return;
    while (offer_last()) {
      if (ahead_.size() >= kSectionsAhead || left_ == 0 || stopped_) return;
      ahead_.emplace_back();
      SectionAhead& next = ahead_.back();
      --left_;
      next.framing = read_section_header(c_, run_start_, position_, next.section);
      if (next.framing != kSuccess) {
        stopped_ = true;  // the walk stops there, after what lies in front of it
        return;
      }
      position_ = next.section.next;
      next.offered = !(decoders_ && is_member(next.section.type));
    }
  }

  // Offers the newest section's member to the decoders unless done; false
  // when they have no room for it yet.
  bool offer_last() {
    if (ahead_.empty() || ahead_.back().offered) return true;
    SectionAhead& last = ahead_.back();
    MemberEntry entry;
    if (read_member_entry(last.section, member_layout(last.section.type), entry) != kSuccess) {
      last.offered = true;  // its handler reports it
      return true;
    }
    const MemberDecoders::Submission taken = decoders_->submit(entry, &last.job);
    // The section the walk is at has every buffer there is: it decodes by
    // itself when even that is refused.
    last.offered = taken != MemberDecoders::Submission::kNoRoom || ahead_.size() == 1;
    return taken != MemberDecoders::Submission::kNoRoom;
  }

  Container& c_;
  const uint32_t run_start_;
  uint64_t position_;
  uint32_t left_;
  MemberDecoders* decoders_;
  bool stopped_ = false;
  std::deque<SectionAhead> ahead_;
};

// Unpacking and checking decode every member: they have the decoders work
// ahead. A removal decodes only what it finds on disk, in its own thread.
bool decodes_ahead(EngineMode mode) { return mode == EngineMode::kUnpack || mode == EngineMode::kCheck; }

}  // namespace

ResultCode walk_product_run(Engine& engine, Container& c) {
  const uint16_t count = product_run_count(c);
  if (count == 0) return kNoSections;
  engine.remaining_sections = count;
  std::optional<MemberDecoders> decoders;
  if (decodes_ahead(engine.mode)) decoders.emplace(c.packed_file.get(), MemberDecoders::per_core());
  engine.decoders = decoders ? &*decoders : nullptr;
  RunReader reader(c, count, engine.decoders);
  ResultCode result = kSuccess;
  while (SectionAhead* ahead = reader.next()) {
    result = ahead->framing;
    if (result != kSuccess) break;
    result = handle_section(c, engine, ahead->section, ahead->job);
    --engine.remaining_sections;
    if (result != kSuccess) break;
    reader.done();
  }
  engine.decoders = nullptr;
  // The buffers of members decoded whole are the walk's, not the Engine's
  // for as long as it lives.
  engine.whole_stream = {};
  engine.whole_output = {};
  if (result == kShortRead) note_problem(engine, result, "a section", "is cut short");
  if (result == kCorrupted) note_problem(engine, result, "a section", "is damaged: no section magic, or it ends outside the file");
  return result;
}

}  // namespace kavel
