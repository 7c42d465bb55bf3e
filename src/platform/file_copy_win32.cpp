// Copying single entries on Windows: CopyFileExW, which clones the blocks itself where
// the volume can (ReFS, a Dev Drive), links copied as links.
// clang-format off
#include <windows.h>
#include <winioctl.h>
// clang-format on

#include "platform/file_copy.h"
#include "platform/file_errors.h"
#include "platform/file_handle_win32.h"
#include "platform/text_win32.h"

namespace platform {

EntryFacts LookAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Widen(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD err = ::GetLastError();
    return {err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? EntryFacts::Type::None
                                                                       : EntryFacts::Type::Other,
            0, 0};
  }
  EntryFacts facts;
  facts.mode = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    facts.type = EntryFacts::Type::Link;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    facts.type = EntryFacts::Type::Folder;
    facts.mode = 0755;
  } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
    facts.type = EntryFacts::Type::Other;
  } else {
    facts.type = EntryFacts::Type::File;
    facts.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  }
  return facts;
}

errors::Result<std::string> ReadRegularFileNoFollow(const std::string& path, size_t maxBytes) {
  FileHandle f;
  // The link itself is opened, never what it names, and told apart by its attributes.
  f.h = ::CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (f.h == INVALID_HANDLE_VALUE) return PathError("open", path, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(f.h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(f.h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
    return NotARegularFile(path);
  }
  uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > maxBytes) return FileTooLarge(path, maxBytes);
  return ReadToEnd(f.h, path, maxBytes);
}

errors::Status CopyFileNew(const std::string& from, const std::string& to) {
  // CopyFileExW keeps the attributes (read-only among them) and the times, and takes
  // back a copy it could not finish.
  if (!::CopyFileExW(Widen(from).c_str(), Widen(to).c_str(), nullptr, nullptr, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK)) {
    return PathError("copy to", to, ::GetLastError());
  }
  return {};
}

errors::Status CopyLinkNew(const std::string& from, const std::string& to) {
  DWORD attrs = ::GetFileAttributesW(Widen(from).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return PathError("read link", from, ::GetLastError());
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
    // A link to a folder: its target as written, made again as a folder link.
    FileHandle f;
    f.h = ::CreateFileW(Widen(from).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (f.h == INVALID_HANDLE_VALUE) return PathError("read link", from, ::GetLastError());
    alignas(8) unsigned char buf[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD got = 0;
    if (!::DeviceIoControl(f.h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buf, sizeof buf, &got, nullptr)) {
      return PathError("read link", from, ::GetLastError());
    }
    // The symbolic-link layout of REPARSE_DATA_BUFFER: tag, lengths, then the names.
    struct LinkData {
      ULONG Tag;
      USHORT DataLength, Reserved, SubstituteOffset, SubstituteLength, PrintOffset, PrintLength;
      ULONG Flags;
      WCHAR Names[1];
    };
    const auto* link = reinterpret_cast<const LinkData*>(buf);
    if (link->Tag != IO_REPARSE_TAG_SYMLINK) return errors::Error("copy " + from + ": not a symbolic link");
    std::wstring target(link->Names + link->PrintOffset / sizeof(WCHAR), link->PrintLength / sizeof(WCHAR));
    DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (!::CreateSymbolicLinkW(Widen(to).c_str(), target.c_str(), flags)) {
      return PathError("create link", to, ::GetLastError());
    }
    return {};
  }
  if (!::CopyFileExW(Widen(from).c_str(), Widen(to).c_str(), nullptr, nullptr, nullptr,
                     COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK)) {
    return PathError("create link", to, ::GetLastError());
  }
  return {};
}

errors::Status MakeFolderNew(const std::string& to, unsigned /*mode*/) {
  if (!::CreateDirectoryW(Widen(to).c_str(), nullptr)) return PathError("mkdir", to, ::GetLastError());
  return {};
}

errors::Status SetMode(const std::string& /*path*/, unsigned /*mode*/) { return {}; }

}  // namespace platform
