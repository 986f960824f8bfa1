/*
 * Streams a gzip-compressed tar through libarchive, from a reader to a disk writer, one entry at a
 * time. Each entry's path is normalised and checked, then rewritten to lie in the target folder,
 * and only then are its header and data written. An exception ends the loop, and the two owning
 * pointers release the reader and writer.
 */
#include "app_shell/updater/package_unpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <optional>

#include "host/host.h"

namespace sondrel::updater {
namespace {

struct ReaderFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
struct WriterFree {
  void operator()(archive* writer) const { archive_write_free(writer); }
};

// The path below the folder, without "." parts; none when it is absolute or
// has a ".." part. Empty for the folder itself.
std::optional<std::string> pathBelow(const std::string& name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::string below;
  std::size_t start = 0;
  // The bound includes the end of the name, so a trailing slash yields one last empty part, which
  // is skipped. "./lib//a/" becomes "lib/a", while "a/../b" is refused although it would stay
  // inside.
  while (start <= name.size()) {
    auto end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    auto part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") below += (below.empty() ? "" : "/") + part;
    start = end + 1;
  }
  return below;
}

HostError damaged(archive* source) {
  // libarchive may have no message set, hence the fallback text.
  const char* reason = archive_error_string(source);
  return HostError(std::string("the update package is damaged: ") +
                   (reason ? reason : "it cannot be read"));
}

void copyData(archive* reader, archive* writer) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  while (true) {
    int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return;
    // libarchive's codes go down as problems grow worse, so a value below ARCHIVE_WARN is a
    // failure, while mere warnings let the unpacking go on.
    if (status < ARCHIVE_WARN) throw damaged(reader);
    // The offset is passed along so that gaps in a sparse file land where they belong.
    if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN) throw damaged(writer);
  }
}

// Points the entry into `folder`, or refuses it.
void placeEntry(archive_entry* entry, const std::string& folder, const std::string& below) {
  // Copied before the entry is changed, so that error messages show the package's own path.
  std::string name = archive_entry_pathname(entry);
  if (const char* hardlink = archive_entry_hardlink(entry)) {
    auto target = pathBelow(hardlink);
    // An empty target would be the folder itself, which is no file to link to.
    if (!target || target->empty())
      throw HostError("the update package has a link pointing outside its folder: " + name);
    // A hard link names another entry from the top of the package, so it needs the folder in front
    // just as the path does.
    archive_entry_set_hardlink(entry, (folder + "/" + *target).c_str());
  } else {
    auto type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      // A symbolic link's text is checked but left as it is, because it is resolved from where the
      // link lies.
      if (!target || !pathBelow(target))
        throw HostError("the update package has a link pointing outside its folder: " + name);
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      throw HostError("the update package holds something other than files and folders: " + name);
    }
  }
  archive_entry_set_pathname(entry, (folder + "/" + below).c_str());
}

}  // namespace

// The writer is told to refuse ".." in paths, and it sees the folder joined to the entry's path,
// so `folder` itself must not contain "..".
void unpackPackage(const std::string& archivePath, const std::string& folder) {
  std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
  std::unique_ptr<archive, WriterFree> writer(archive_write_disk_new());
  if (!reader || !writer) throw HostError("the update package cannot be unpacked");
  // Only the gzip filter and the tar format are registered, so libarchive does not recognise other
  // archive formats.
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // Owners and set-id bits are never taken from the package.
  archive_write_disk_set_options(writer.get(),
                                 ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  if (archive_read_open_filename(reader.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
    throw damaged(reader.get());

  archive_entry* entry = nullptr;
  while (true) {
    int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) throw damaged(reader.get());
    const char* raw = archive_entry_pathname(entry);
    if (!raw) throw damaged(reader.get());
    std::string name = raw;
    auto below = pathBelow(name);
    if (!below) throw HostError("the update package has a path outside its folder: " + name);
    // An entry such as "./" has nothing left after normalising; the caller has already made that
    // folder.
    if (below->empty()) continue;  // the folder itself
    placeEntry(entry, folder, *below);
    if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN) throw damaged(writer.get());
    // Folders, links and empty files carry no data to copy.
    if (archive_entry_size(entry) > 0) copyData(reader.get(), writer.get());
    if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN) throw damaged(writer.get());
  }
  // Closing applies work the writer has put off, such as folder times. Done explicitly because the
  // deleter would drop the error; here even a warning counts as a failure.
  if (archive_write_close(writer.get()) != ARCHIVE_OK) throw damaged(writer.get());
}

}  // namespace sondrel::updater
