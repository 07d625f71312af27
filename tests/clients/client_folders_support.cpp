/*
 * Builds a scratch data folder for the client tests and fills it with identity files, stages
 * files, DOS attribute marks and ZIP archives. The constructor picks the root once: the temporary
 * folder if a probe can set a user extended attribute there, else (off Windows) a mkdtemp folder
 * under the current directory that passes the same probe, else the temporary folder without
 * attributes. Every writer goes through path(), which places files below root_/Clients, while
 * archives go to root_/Archives. Edict() hands both locations to the code under test.
 */
#include "client_folders_support.h"

#include <zip.h>
#ifndef _WIN32
#include <sys/xattr.h>
#endif

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>

#include "platform/dos_attributes.h"
#include "platform/files.h"

namespace vantrel::testing {

namespace fs = std::filesystem;

namespace {

// Probes by creating a folder, setting one user attribute on it and removing the folder again; the
// answer is whether setxattr returned 0.
bool SupportsUserAttributes(const fs::path& folder) {
#ifdef _WIN32
  // Windows keeps the attributes itself, on every file system.
  (void)folder;
  return true;
#else
  const fs::path probe = folder / "xattr-probe";
  fs::create_directories(probe);
  const bool supported = setxattr(probe.c_str(), "user.vantrel-probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return supported;
#endif
}

// Parent folders are made first so callers can name nested paths such as "Huge/CLIENT". The stream
// state is checked after the write, and a failure throws.
void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

ClientFolders::ClientFolders() {
  // A test run may pretend that no file system keeps the attributes, to see
  // which tests still run without them.
  const char* without = std::getenv("VANTREL_TEST_WITHOUT_USER_ATTRIBUTES");
  // Any non-empty value counts; an empty variable is treated as unset.
  const bool pretend_without = without != nullptr && *without != '\0';
  if (!pretend_without && SupportsUserAttributes(temp_.path())) {
    keeps_attributes_ = true;
  }
#ifndef _WIN32
  else if (!pretend_without) {
    std::string pattern = (fs::current_path() / "vantrel-clients-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. If it fails, root_ stays empty and the fallback below
    // applies. A folder that fails the probe is removed at once, ignoring errors.
    if (mkdtemp(pattern.data()) != nullptr) {
      if (SupportsUserAttributes(pattern)) {
        root_ = pattern;
        own_root_ = true;
        keeps_attributes_ = true;
      } else {
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
      }
    }
  }
#endif
  // Without attributes the temporary folder serves all the same.
  if (root_.empty()) root_ = temp_.path();
  fs::create_directories(root_ / "Clients");
}

ClientFolders::~ClientFolders() {
  std::error_code ignored;
  // Only a root made by mkdtemp is removed here, with errors ignored so the destructor cannot
  // throw.
  if (own_root_) fs::remove_all(root_, ignored);
}

common::Edict ClientFolders::Edict() const {
  common::Edict edict;
  edict.SetText("DATAPATH", data());
  edict.SetText("ARCHIVES", (root_ / "Archives").string());
  return edict;
}

void ClientFolders::Identity(const std::string& folder, const std::string& text, const std::string& file_name) const {
  WriteFile(path(folder) / file_name, platform::ToHostText(text));
}

void ClientFolders::Client(const std::string& folder, const std::string& id, const std::string& full_name,
                           const std::optional<std::string>& xguid) const {
  // The [Info] section with an OriginDate placeholder makes the file look like one written for a
  // new client; xguid is left out when none is given, for tests that need a file without a code.
  std::string text = "[Client]\nClientID = " + id + "\nFullName = " + full_name + "\n";
  if (xguid) text += "xguid = " + *xguid + "\n";
  text += "[Info]\nOriginDate = yyyymmdd\n";
  Identity(folder, text);
}

void ClientFolders::Raw(const std::string& relative, const std::string& bytes) const {
  WriteFile(path(relative), bytes);
}

void ClientFolders::Stages(const std::string& folder, const std::string& pclass, const std::string& name) const {
  WriteFile(path(folder) / pclass / name, "1\tstage\r\n");
}

void ClientFolders::Attribute(const std::string& folder, const std::string& value) const {
  if (!keeps_attributes_) throw std::logic_error("the client folders keep no extended attributes");
  fs::create_directories(path(folder));
#ifdef _WIN32
  // On Windows the text is parsed into attribute bits and only the hidden and system bits are
  // applied; elsewhere the text itself is stored under user.DOSATTRIB, without a terminating null.
  const std::optional<uint32_t> bits = platform::ParseDosAttributeValue(value);
  if (!bits) throw std::logic_error("not an attribute value: " + value);
  platform::SetFileAttributes(path(folder).string(), {.hidden = (*bits & platform::kDosAttributeHidden) != 0,
                                                      .system = (*bits & platform::kDosAttributeSystem) != 0});
#else
  if (setxattr(path(folder).c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) != 0) {
    throw std::runtime_error("cannot set the DOS attribute of " + folder);
  }
#endif
}

void ClientFolders::Archive(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& members) const {
  fs::create_directories(root_ / "Archives");
  const std::string path = (root_ / "Archives" / name).string();
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot create " + path);
  for (const auto& [member, bytes] : members) {
    // The source borrows the member's bytes without copying (last argument 0), and libzip reads
    // them when the archive is closed, so `members` must stay alive until zip_close. On a failed
    // add, the unused source is freed and the partial archive discarded.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (source == nullptr || zip_file_add(archive, member.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      zip_discard(archive);
      throw std::runtime_error("cannot add " + member + " to " + path);
    }
  }
  // A failed close leaves the archive open, so it is discarded before throwing.
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    throw std::runtime_error("cannot write " + path);
  }
}

std::string ClientFolders::Read(const std::string& relative) const { return ReadFileBytes(path(relative)); }

}  // namespace vantrel::testing
