#pragma once
// Makes update packages for tests: tar.gz archives written entry by entry,
// and minisign key pairs and signatures made by the real minisign tool.

#include <string>
#include <vector>

namespace sondrel::testing {

struct PackageEntry {
  enum class Kind { file, folder, symlink, hardlink, fifo };
  std::string path;
  Kind kind = Kind::file;
  std::string content;  // a file's bytes
  int mode = 0644;
  std::string target;  // a link's target

  static PackageEntry file(std::string path, std::string content, int mode = 0644);
  static PackageEntry program(std::string path, std::string script);
  static PackageEntry folder(std::string path);
  static PackageEntry symlink(std::string path, std::string target);
  static PackageEntry hardlink(std::string path, std::string target);
};

void writeTarGz(const std::string& path, const std::vector<PackageEntry>& entries);

// A shell script that prints "<name> <version>" and its arguments.
std::string versionScript(const std::string& version);

struct SignOptions {
  std::string trustedComment = "timestamp:1700000000\tfile:sondrel.tar.gz";
  bool legacy = false;  // signs the whole file instead of its digest
};

// A minisign key pair without password, made in `folder`.
class SigningKey {
 public:
  explicit SigningKey(std::string folder);

  // The public key file, base64-encoded on one line, as the build takes it.
  std::string publicKeyText() const;
  // Signs `file`; answers the signature file's text.
  std::string sign(const std::string& file, const SignOptions& options = {}) const;

 private:
  std::string folder_;
};

std::string base64(const std::string& bytes);

// The signature text with the key id of its signature line replaced by the
// one in `other`'s signature line.
std::string withKeyIdOf(const std::string& signature, const std::string& other);

// `text` as one word of a shell command.
std::string shellQuoted(const std::string& text);
// Runs a shell command; answers its standard output, whatever its status.
std::string commandOutput(const std::string& command);
// Runs a shell command; throws when it fails.
void runCommand(const std::string& command);

}  // namespace sondrel::testing
