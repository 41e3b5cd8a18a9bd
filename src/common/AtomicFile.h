#pragma once
// Replacing a file without ever leaving it half written: the new bytes go to a fresh
// temporary file beside the target (an unpredictable name, made by mkstemp), which is
// flushed to disk and then renamed over the target. A symbolic link stays a link (its
// target is replaced); an existing file keeps its permissions and owner.

#include <cstddef>
#include <functional>
#include <string>

enum class TWriteResult {
    Ok,
    CannotCreate, ///< the target (or its temporary file) cannot be created or written
    SourceFailed, ///< the producer could not deliver all its bytes
};

/// Receives the file's bytes chunk by chunk; false when they could not be written.
using TChunkSink = std::function<bool(const unsigned char* data, std::size_t len)>;

/// Writes the bytes `produce` hands to its sink; `produce` returns false when its source
/// failed. `mayWriteInPlace`: when no temporary file can be made in the target's folder,
/// write the target directly instead of failing.
TWriteResult WriteFileAtomically(const std::string& target, bool mayWriteInPlace,
                                 const std::function<bool(const TChunkSink&)>& produce);

/// The whole file at once.
TWriteResult WriteFileAtomically(const std::string& target, const std::string& bytes);
