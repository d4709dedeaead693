// Writing a packed file (see packer.h).
#include "pack/packer.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "container/format.h"
#include "container/md5.h"
#include "pack/member_pipeline.h"
#include "pack/member_time.h"
#include "pack/pack_progress.h"
#include "pack/pack_records.h"
#include "pack/packed_output.h"
#include "pack/source_tree.h"
#include "pack/stub_image.h"

namespace kavel::pack {

namespace fmt = kavel::format;

namespace {

// Every offset in a packed file is a u32.
constexpr uint64_t kMaxPackedSize = 0xFFFFFFFFull;
// The member stream's own framing: u32 size in front, u32 CRC-32 behind.
constexpr uint32_t kStreamFraming = 8;
// The setup-program record's section is never walked; it gets a type that a
// walk would pass over, should a reader ever meet it in a run.
constexpr uint16_t kSetupRecordType = fmt::kPassedOver4;

// Turns every '/' into '\' so a setup name given with slashes matches the backslash-separated
// stored names, e.g. "bin/setup" becomes "bin\setup".
std::string stored_setup_name(const std::string& name) {
  std::string stored = name;
  std::replace(stored.begin(), stored.end(), '/', '\\');
  return stored;
}

// Writes one packed file in a single pass. It borrows the options, the epoch and the summary by
// reference from pack_product, so those must outlive it.
class PackWriter {
 public:
  PackWriter(const PackOptions& options, const std::optional<time_t>& epoch, PackSummary& summary)
      : options_(options), epoch_(epoch), summary_(summary) {}

  // The order matters. The stub comes first, then the product run, then the two records. The
  // locator can only be encoded once every offset is known. It is patched into the stub's slot
  // before seal, so the digest covers the filled locator, and only then is the output committed.
  bool write(const StubImage& stub, const std::vector<SourceEntry>& entries,
             const std::string& id, const std::string& description, bool show_progress,
             std::string& error) {
    if (!out_.create(options_.output, error)) return false;
    if (!append(stub.bytes.data(), stub.bytes.size(), error)) return false;
    // Section ends inside the run are measured from this offset, not from the start of the file
    // (see section_end_at).
    run_start_ = out_.size();
    if (!write_product_run(entries, show_progress, error)) return false;
    // These casts cannot lose bits. append refuses to grow the file past 0xFFFFFFFF bytes, and
    // scan_source_tree refuses more than 0xFFFF entries.
    fields_.run_start = uint32_t(run_start_);
    fields_.run_count = uint16_t(entries.size());
    fields_.run_size = uint32_t(out_.size() - run_start_);
    // Both records lie after the run, so run_size, taken just before, leaves them out.
    if (!write_product_record(id, description, error) || !write_setup_record(error)) return false;
    // The length is taken after the last section. Patching the locator and the digest overwrites
    // bytes in place and does not change it.
    fields_.file_length = uint32_t(out_.size());
    const Bytes locator = encode_locator(fields_);
    if (!out_.patch(stub.slot_offset, locator.data(), locator.size(), error)) return false;
    if (!seal(stub.slot_offset + fmt::locator::kDigest, error)) return false;
    summary_.output_bytes = out_.size();
    return out_.commit(error);
  }

 private:
  // A directory record or a member per entry, in the entries' order, while
  // the pipeline reads and compresses the files ahead of the writing.
  bool write_product_run(const std::vector<SourceEntry>& entries, bool show_progress,
                         std::string& error) {
    // Directory entries carry size 0, so only file bytes are summed.
    uint64_t total_bytes = 0;
    for (const SourceEntry& entry : entries) total_bytes += entry.size;
    summary_.input_bytes = total_bytes;
    PackProgress progress(show_progress, stderr, count_files(entries), total_bytes);
    // Level 0 is passed when storing. The thread count is at least 1 because hardware_concurrency
    // may report 0.
    MemberPipeline pipeline(entries, options_.store ? 0 : options_.level, options_.follow_links,
                            std::max(1u, std::thread::hardware_concurrency()));
    // Both pointers refer to locals of this method. They are set only for the loop and cleared
    // after it, so take_piece must not be reached outside it.
    progress_ = &progress;
    pipeline_ = &pipeline;
    bool ok = true;
    // Pieces come out of the pipeline in entry order, and in piece order within a file. The loop
    // must visit the entries in the same order they were given to the pipeline, and it stops at
    // the first failure.
    for (size_t i = 0; ok && i < entries.size(); ++i) {
      ok = entries[i].is_directory ? write_directory(entries[i], error) : write_member(entries[i], error);
    }
    progress_ = nullptr;
    pipeline_ = nullptr;
    return ok;
  }

  static uint64_t count_files(const std::vector<SourceEntry>& entries) {
    return uint64_t(std::count_if(entries.begin(), entries.end(),
                                  [](const SourceEntry& entry) { return !entry.is_directory; }));
  }

  // Every growth of the file goes through this check. For example, with 0xFFFFFFF0 bytes written,
  // a 0x20-byte append is refused.
  bool append(const void* data, size_t size, std::string& error) {
    if (out_.size() + size > kMaxPackedSize) {
      error = "the packed file would reach 4 GiB, more than a packed file can address";
      return false;
    }
    return out_.append(data, size, error);
  }
  bool append(const Bytes& bytes, std::string& error) { return append(bytes.data(), bytes.size(), error); }

  // Converts an absolute end offset to one relative to the run. For example, a run starting at
  // 0x20000 with a section ending at 0x20150 gives 0x150.
  uint32_t section_end_at(uint64_t end) const { return uint32_t(end - run_start_); }

  // A directory's section end is known in advance: section header plus record body.
  bool write_directory(const SourceEntry& entry, std::string& error) {
    const Bytes body = encode_directory_record(entry.stored_name);
    const uint64_t end = out_.size() + fmt::kSectionHeaderSize + body.size();
    ++summary_.directories;
    return append(encode_section_header(fmt::kDirectoryRecord, section_end_at(end)), error) &&
           append(body, error);
  }

  // Writes a member whose stored size is known before its data.
  bool write_member_head(MemberHeaderFields& fields, std::string& error) {
    // The end counts stored_size data bytes after the header. For a streamed member,
    // finish_patched_section later overwrites both this end and the stored size.
    const Bytes header = encode_member_header(fields);
    const uint64_t end = out_.size() + fmt::kSectionHeaderSize + header.size() + fields.stored_size;
    return append(encode_section_header(fmt::kMember76, section_end_at(end)), error) &&
           append(header, error);
  }

  // Takes the next piece in pipeline order and passes on the pipeline's error if it failed.
  // Progress advances by the piece's raw length, not by the compressed bytes written.
  bool take_piece(PieceResult& piece, std::string& error) {
    piece = pipeline_->next_piece();
    if (!piece.ok) {
      error = piece.error;
      return false;
    }
    bytes_done_ += piece.length;
    progress_->update(files_done_, bytes_done_);
    return true;
  }

  // Chooses how a file is stored. An empty file gets a header with no data. With --store the
  // pieces are copied as stored. A single piece may go either way once its compressed size is
  // known. Several pieces are streamed and patched.
  bool write_member(const SourceEntry& entry, std::string& error) {
    MemberHeaderFields fields;
    fields.stored_name = entry.stored_name;
    fields.mode = entry.mode;
    // With an epoch set, the modification time is clamped to it before conversion.
    fields.time = member_time_of(clamp_to_epoch(entry.mtime.tv_sec, epoch_));
    const uint64_t pieces = MemberPipeline::piece_count(entry.size);
    bool ok = false;
    if (pieces == 0) {
      // An empty member stream would announce 0 bytes, which readers refuse.
      fields.method = fmt::kStored;
      ok = write_member_head(fields, error);
    } else if (options_.store) {
      ok = write_stored_pieces(entry, fields, pieces, error);
    } else if (pieces == 1) {
      ok = write_small_member(entry, fields, error);
    } else {
      ok = write_large_member(entry, fields, pieces, error);
    }
    if (!ok) return false;
    // Counted only after the whole member is written, so a failed member never shows in the
    // summary.
    ++files_done_;
    ++summary_.files;
    progress_->update(files_done_, bytes_done_);
    return true;
  }

  bool write_stored_pieces(const SourceEntry& entry, MemberHeaderFields& fields, uint64_t pieces,
                           std::string& error) {
    fields.method = fmt::kStored;
    // entry.size fits in a u32 because scan_source_tree refuses files above 0xFFFFFFFF bytes.
    fields.stored_size = uint32_t(entry.size);
    if (!write_member_head(fields, error)) return false;
    for (uint64_t i = 0; i < pieces; ++i) {
      PieceResult piece;
      if (!take_piece(piece, error) || !append(piece.data, error)) return false;
    }
    return true;
  }

  // A file of one piece is whole in memory: its stored size is known before
  // anything is written, and storing it needs no second read.
  bool write_small_member(const SourceEntry& entry, MemberHeaderFields& fields, std::string& error) {
    PieceResult piece;
    if (!take_piece(piece, error)) return false;
    // The stream counts its own 8 bytes of framing. For example, a 100-byte file deflating to 95
    // bytes gives a 103-byte stream, which is not smaller, so the raw bytes are stored instead.
    const uint64_t stream_size = kStreamFraming + piece.data.size();
    if (stream_size >= entry.size) {
      fields.method = fmt::kStored;
      fields.stored_size = uint32_t(entry.size);
      return write_member_head(fields, error) && append(piece.raw, error);
    }
    fields.method = fmt::kDeflated;
    fields.stored_size = uint32_t(stream_size);
    // A deflated member's data is the u32 uncompressed size, the deflate data, then the u32 CRC-32
    // of the uncompressed bytes.
    uint8_t size_field[4];
    uint8_t crc_field[4];
    fmt::put_u32(size_field, uint32_t(entry.size));
    fmt::put_u32(crc_field, piece.crc);
    return write_member_head(fields, error) && append(size_field, 4, error) &&
           append(piece.data, error) && append(crc_field, 4, error);
  }

  // A large file is streamed: its header is written first and its stored
  // size and section end are patched in once the stream is complete. If
  // deflate did not make it smaller, the stream is replaced by the file.
  bool write_large_member(const SourceEntry& entry, MemberHeaderFields& fields, uint64_t pieces,
                          std::string& error) {
    // Remembered so the section and member headers can be read back and patched once the stream's
    // length is known.
    const uint64_t section_start = out_.size();
    fields.method = fmt::kDeflated;
    if (!write_member_head(fields, error)) return false;
    const uint64_t data_start = out_.size();
    uint8_t field[4];
    fmt::put_u32(field, uint32_t(entry.size));
    if (!append(field, 4, error)) return false;
    // Each piece carries its own CRC. crc32_combine joins them, using each piece's raw length,
    // into the CRC of the whole file without reading it again.
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t i = 0; i < pieces; ++i) {
      PieceResult piece;
      if (!take_piece(piece, error) || !append(piece.data, error)) return false;
      crc = crc32_combine(crc, piece.crc, z_off_t(piece.length));
    }
    fmt::put_u32(field, uint32_t(crc));
    if (!append(field, 4, error)) return false;
    // Compares the full stream, framing included, with the file's size. When it is not smaller,
    // everything after the member header is cut off and the file is read again and copied raw.
    if (out_.size() - data_start >= entry.size) {
      if (!out_.truncate(data_start, error) || !copy_file(entry, error)) return false;
      fields.method = fmt::kStored;
    }
    // The stored size is whatever now follows the member header: either the deflate stream with
    // its framing, or the raw copy.
    return finish_patched_section(section_start, out_.size() - data_start, fields.method, error);
  }

  // Reads the source file again in pieces of kPieceSize, the last one shorter. It appends each
  // piece through the size-checked append.
  bool copy_file(const SourceEntry& entry, std::string& error) {
    std::vector<uint8_t> buffer(MemberPipeline::kPieceSize);
    for (uint64_t offset = 0; offset < entry.size; offset += buffer.size()) {
      const size_t size = size_t(std::min<uint64_t>(buffer.size(), entry.size - offset));
      if (!read_source_bytes(entry, options_.follow_links, offset, size, buffer.data(), error) ||
          !append(buffer.data(), size, error)) {
        return false;
      }
    }
    return true;
  }

  bool finish_patched_section(uint64_t section_start, uint64_t stored_size, uint8_t method,
                              std::string& error) {
    // Only the section header and the member header are read back, patched and written again; the
    // data after them stays as it is.
    uint8_t head[fmt::kSectionHeaderSize + fmt::kMemberHeader76];
    if (!out_.read_back(section_start, head, sizeof head, error)) return false;
    // The data is complete, so the current end of the output is the section's end, taken relative
    // to the run.
    patch_section_end(head, section_end_at(out_.size()));
    patch_member_header(head + fmt::kSectionHeaderSize, uint32_t(stored_size), method);
    return out_.patch(section_start, head, sizeof head, error);
  }

  // The product record is read as a run of its own, so its section end is
  // its own length.
  bool write_product_record(const std::string& id, const std::string& description,
                            std::string& error) {
    const Bytes body = encode_product_record(id, description);
    // Unlike section ends, this offset is absolute within the file.
    fields_.product_record = uint32_t(out_.size());
    return append(encode_section_header(fmt::kProductRecordType,
                                        uint32_t(fmt::kSectionHeaderSize + body.size())),
                  error) &&
           append(body, error);
  }

  bool write_setup_record(std::string& error) {
    const Bytes body = encode_setup_record(stored_setup_name(options_.setup_name), options_.setup_arguments);
    // The setup record's offset is also absolute. Its section is written just like the product
    // record's.
    fields_.setup_record = uint32_t(out_.size());
    return append(encode_section_header(kSetupRecordType, uint32_t(fmt::kSectionHeaderSize + body.size())),
                  error) &&
           append(body, error);
  }

  // Stores the MD5 digest of the whole file, computed while the digest
  // field still holds zeros.
  bool seal(uint64_t digest_offset, std::string& error) {
    // The file is hashed by reading it back from the output in 1 MiB chunks, up to its current
    // size.
    Md5 md5;
    std::vector<uint8_t> buffer(1u << 20);
    const uint64_t size = out_.size();
    for (uint64_t offset = 0; offset < size; offset += buffer.size()) {
      const size_t chunk = size_t(std::min<uint64_t>(buffer.size(), size - offset));
      if (!out_.read_back(offset, buffer.data(), chunk, error)) return false;
      md5.update(buffer.data(), chunk);
    }
    uint8_t digest[Md5::kDigestSize];
    md5.finish(digest);
    // The digest overwrites its field in place, so the length already in the locator stays
    // correct.
    return out_.patch(digest_offset, digest, sizeof digest, error);
  }

  const PackOptions& options_;
  // This refers to pack_product's local optional and is valid only while that call runs.
  const std::optional<time_t>& epoch_;
  PackSummary& summary_;
  PackedOutput out_;
  LocatorFields fields_;
  // Offset of the product run's first section, set after the stub is written.
  uint64_t run_start_ = 0;
  MemberPipeline* pipeline_ = nullptr;
  PackProgress* progress_ = nullptr;
  // Files finished and raw bytes read so far, reported to the progress line.
  uint64_t files_done_ = 0;
  uint64_t bytes_done_ = 0;
};

// Looks for a file, not a directory, whose stored name is ".\" plus the converted setup name. For
// example, "bin/setup" must match ".\bin\setup".
bool find_setup_program(const std::vector<SourceEntry>& entries, const std::string& name,
                        std::string& error) {
  const std::string stored = ".\\" + stored_setup_name(name);
  for (const SourceEntry& entry : entries) {
    if (!entry.is_directory && entry.stored_name == stored) return true;
  }
  error = "--setup " + name + ": no such file in the source directory";
  return false;
}

}  // namespace

std::string default_product_id(const std::string& source_dir) {
  std::string name;
  // realpath resolves names like "." or "..", so the id comes from the directory's real name. If
  // resolving fails, the given string is used as it stands.
  if (char* resolved = realpath(source_dir.c_str(), nullptr)) {
    name = resolved;
    std::free(resolved);
  } else {
    name = source_dir;
  }
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty()) name = "product";
  // At most kProductIdField - 1 bytes are kept.
  name.resize(std::min<size_t>(name.size(), fmt::kProductIdField - 1));
  for (char& c : name) {
    // Bytes below 0x20 and 0x7f become '_'. Bytes of 0x80 and above are left as they are.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
  }
  return name;
}

bool pack_product(const PackOptions& options, bool show_progress, PackSummary& summary,
                  std::string& error) {
  // The summary is reset so a failed call never leaves counts from an earlier one.
  summary = PackSummary{};
  std::optional<time_t> epoch;
  if (!read_source_date_epoch(epoch, error)) return false;
  StubImage stub;
  if (!load_stub(options.stub_path.empty() ? default_stub().path : options.stub_path, stub, error)) {
    return false;
  }
  // An earlier packed file at OUTPUT may lie inside the tree; it is about
  // to be replaced and must not be packed into its successor.
  FileIdentity previous_output;
  // If OUTPUT already exists, its device and inode are handed to the scan so that file is skipped.
  // If it does not exist, the identity stays invalid and nothing is skipped.
  struct stat output_info {};
  if (stat(options.output.c_str(), &output_info) == 0) {
    previous_output = FileIdentity{output_info.st_dev, output_info.st_ino, true};
  }
  std::vector<SourceEntry> entries;
  if (!scan_source_tree(options.source_dir, options.follow_links, entries, error, previous_output)) {
    return false;
  }
  // A missing setup program is reported before any output is created.
  if (!options.setup_name.empty() && !find_setup_program(entries, options.setup_name, error)) {
    return false;
  }
  const std::string id = options.id.empty() ? default_product_id(options.source_dir) : options.id;
  // The description falls back to the id, which may itself be the default id.
  const std::string description = options.description.empty() ? id : options.description;
  PackWriter writer(options, epoch, summary);
  return writer.write(stub, entries, id, description, show_progress, error);
}

}  // namespace kavel::pack
