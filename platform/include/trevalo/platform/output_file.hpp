// Writing a whole output file safely. A regular file (or one not there yet)
// is replaced at once: the bytes go to a fresh temporary file beside it,
// which is then renamed over it, so a reader never sees half a file and a
// failed write leaves the old one. A device, a FIFO or any other file that is
// not regular is written directly and never replaced (`-o /dev/null` stays a
// device). A symbolic link is followed: its final target is written or
// replaced, the link stays.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace trevalo::io {

// Writes `bytes` as the whole content of the file at `path`, as above. A
// replaced file keeps its permissions (and its owner, where the process may
// set it); a new one gets 0666 less the umask. The temporary file is created
// exclusively with a unique name, so an existing "FILE.tmp" or the like is
// never touched. Errors are errno values (EISDIR for a folder, ELOOP for a
// loop of links); after an error the temporary file is gone.
[[nodiscard]] std::expected<void, std::error_code> write_output_file(const std::string& path,
                                                                     std::string_view bytes);

}  // namespace trevalo::io
