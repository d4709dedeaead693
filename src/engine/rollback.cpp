// Rollback of an unpack. See rollback.h.
#include "engine/rollback.h"

#include "container/member_name.h"
#include "engine/file_identity.h"
#include "engine/progress.h"

namespace kavel {

namespace {

// Where the file lies below the destination. The record keeps only the
// stored name, from which the unpack took this path, so that a product of
// many files is not remembered twice over.
ParentDirectory parent_of(int root, const UnpackedFile& file) {
  std::string relative;
  if (!member_relative_path(std::string(file.stored_name).c_str(), relative)) return {};
  return open_parent_beneath(root, relative.c_str());
}

// Deletes one written file if it is still as written, and puts back what it
// replaced, if its name is free again.
void undo_file(Engine& engine, Container& c, int root, const UnpackedFile& file) {
  ParentDirectory parent = parent_of(root, file);
  if (parent.dir < 0) return;
  const FileState state =
      file_state(parent.dir, parent.leaf, file.identity, c.transfer_buffer.get(), c.chunk_size);
  const std::string name(file.stored_name);
  if (state == FileState::kChanged) engine.kept.push_back(name);
  if (state == FileState::kUnchanged) remove_in(parent.dir, parent.leaf.c_str());
  if (file.kept_aside.empty()) return;
  const std::string aside(file.kept_aside);
  if (rename_in(parent.dir, aside.c_str(), parent.leaf.c_str(), false) != 0)
    engine.kept.push_back(name + " (the file it replaced is kept as " + aside + ")");
}

}  // namespace

void roll_back(Engine& engine, Container& c) {
  UnpackRecord record = std::move(engine.unpacked);
  engine.unpacked = UnpackRecord{};
  UniqueFd root = open_directory(record.destination.c_str());
  if (root.valid()) {
    const uint32_t total = uint32_t(record.files.size());
    uint32_t remaining = total;
    for (size_t index = record.files.size(); index-- > 0;) {
      const UnpackedFile file = record.files[index];
      progress_removal(engine, std::string(file.stored_name).c_str(), remaining--, total);
      undo_file(engine, c, root.get(), file);
    }
    for (auto dir = record.directories.rbegin(); dir != record.directories.rend(); ++dir)
      remove_directory_beneath(root.get(), dir->c_str());
  }
  root.reset();
  for (auto dir = record.created_outside.rbegin(); dir != record.created_outside.rend(); ++dir)
    remove_directory(dir->c_str());
}

void keep_unpacked(Engine& engine) {
  UnpackRecord record = std::move(engine.unpacked);
  engine.unpacked = UnpackRecord{};
  if (!record.active) return;
  UniqueFd root = open_directory(record.destination.c_str());
  if (!root.valid()) return;
  for (size_t index = 0; index < record.files.size(); ++index) {
    const UnpackedFile file = record.files[index];
    if (file.kept_aside.empty()) continue;
    ParentDirectory parent = parent_of(root.get(), file);
    if (parent.dir >= 0) remove_in(parent.dir, std::string(file.kept_aside).c_str());
  }
}

}  // namespace kavel
