/*
 * Builds the inputs for updater tests: tar.gz packages through libarchive, base64 text through
 * libsodium, and keys and signatures through the minisign command. The usual path is to list
 * entries, write them to an archive, sign that file and wrap the signature text in base64.
 * SigningKey runs its commands through the shell, so it quotes the paths and the comment it puts
 * into them. A failure to open, sign or decode throws, so a test does not go on with half-made
 * input.
 */
#include "tests/unit/updater/update_kit.h"

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "tests/support/temp_folder.h"

namespace sondrel::testing {
namespace {

// A newline ends a line rather than separating two: "a\nb\n" gives two lines without an empty
// third, while an empty line in the middle is kept.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

std::string fromBase64(const std::string& text) {
  // Base64 never decodes to more bytes than it has characters, so this buffer is large enough; it
  // is cut to the real length below.
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    throw std::runtime_error("not base64: " + text);
  bytes.resize(length);
  return bytes;
}

}  // namespace

std::string shellQuoted(const std::string& text) {
  std::string result = "'";
  // A quote cannot stand inside single quotes, so each one closes the word, adds an escaped quote
  // and opens it again: it's becomes 'it'\''s'.
  for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

PackageEntry PackageEntry::file(std::string path, std::string content, int mode) {
  return {std::move(path), Kind::file, std::move(content), mode, {}};
}
PackageEntry PackageEntry::program(std::string path, std::string script) {
  return file(std::move(path), std::move(script), 0755);
}
PackageEntry PackageEntry::folder(std::string path) {
  return {std::move(path), Kind::folder, {}, 0755, {}};
}
PackageEntry PackageEntry::symlink(std::string path, std::string target) {
  return {std::move(path), Kind::symlink, {}, 0777, std::move(target)};
}
PackageEntry PackageEntry::hardlink(std::string path, std::string target) {
  return {std::move(path), Kind::hardlink, {}, 0644, std::move(target)};
}

void writeTarGz(const std::string& path, const std::vector<PackageEntry>& entries) {
  std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
  archive_write_add_filter_gzip(writer.get());
  archive_write_set_format_pax_restricted(writer.get());
  if (archive_write_open_filename(writer.get(), path.c_str()) != ARCHIVE_OK)
    throw std::runtime_error("cannot write " + path);
  for (const auto& item : entries) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    // The path is stored as given, so an entry such as "../escaped" reaches the reader unchanged.
    archive_entry_set_pathname(entry.get(), item.path.c_str());
    archive_entry_set_perm(entry.get(), item.mode);
    archive_entry_set_mtime(entry.get(), 1700000000, 0);
    using Kind = PackageEntry::Kind;
    switch (item.kind) {
      case Kind::file:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The tar header states the size ahead of the data, so it must be set before the header is
        // written.
        archive_entry_set_size(entry.get(), item.content.size());
        break;
      case Kind::folder:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
      case Kind::symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), item.target.c_str());
        break;
      case Kind::hardlink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_hardlink(entry.get(), item.target.c_str());
        break;
      case Kind::fifo:
        archive_entry_set_filetype(entry.get(), AE_IFIFO);
        break;
    }
    // Only ARCHIVE_OK passes, so a mere warning from libarchive throws too.
    if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
      throw std::runtime_error(archive_error_string(writer.get()));
    if (!item.content.empty())
      archive_write_data(writer.get(), item.content.data(), item.content.size());
  }
  archive_write_close(writer.get());
}

std::string versionScript(const std::string& version) {
  return "#!/bin/sh\necho \"sondrel " + version + "\" \"$@\"\n";
}

SigningKey::SigningKey(std::string folder) : folder_(std::move(folder)) {
  // -W makes a key without a password, so that signing never stops to ask for one, and -f replaces
  // a pair already in the folder. The folder must exist.
  runCommand("minisign -G -W -f -p " + shellQuoted(folder_ + "/key.pub") + " -s " +
             shellQuoted(folder_ + "/key.sec") + " >/dev/null 2>&1");
}

std::string SigningKey::publicKeyText() const {
  return base64(readWholeFile(folder_ + "/key.pub"));
}

std::string SigningKey::sign(const std::string& file, const SignOptions& options) const {
  // The signature stays on disk beside the signed file; signing the same file again uses the same
  // name.
  std::string signature = file + ".minisig";
  runCommand("minisign -S " + std::string(options.legacy ? "-l " : "") + "-s " +
             shellQuoted(folder_ + "/key.sec") + " -m " + shellQuoted(file) + " -x " +
             shellQuoted(signature) + " -t " + shellQuoted(options.trustedComment) +
             " >/dev/null 2>&1");
  return readWholeFile(signature);
}

std::string base64(const std::string& bytes) {
  // The macro's length counts a terminating zero: 3 bytes need 4 characters but give 5.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

std::string withKeyIdOf(const std::string& signature, const std::string& other) {
  auto mine = lines(signature);
  auto bytes = fromBase64(mine.at(1));
  auto theirs = fromBase64(lines(other).at(1));
  // Decoded, the line is 2 bytes of algorithm, 8 of key id and then the signature. Only the id
  // changes, so the signature proper is still the one made by the first key.
  bytes.replace(2, 8, theirs.substr(2, 8));
  mine[1] = base64(bytes);
  std::string text;
  for (const auto& line : mine) text += line + "\n";
  return text;
}

std::string commandOutput(const std::string& command) {
  // A command that cannot be found does not throw here: the shell starts anyway and the output is
  // just empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  while (auto count = std::fread(buffer, 1, sizeof buffer, pipe.get()))
    output.append(buffer, count);
  return output;
}

void runCommand(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace sondrel::testing
