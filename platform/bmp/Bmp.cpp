// LoadBmp: finds and opens the picture file, then hands its bytes to the decoder.
// Only regular files are read, by bounded positioned reads of what the decoder asks for,
// so a huge or sparse file costs no more than the rows that land in the image.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bmp/BmpDecoder.h"
#include "platform/core/CheckedPass.h"
#include "platform/core/Core.h"
#include "platform/core/Platform.h"

namespace platform {

namespace {

// Longest name accepted. A longer one is refused rather than cut, since a cut name
// could open some other file.
constexpr std::size_t MaxNameLength = 1023;

class FileSource : public ByteSource {
public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
        if (offset > size_ || count > size_ - offset) return false;
        auto* bytes = static_cast<std::uint8_t*>(into);
        while (count > 0) {
            const ssize_t got = pread(fd_, bytes, count, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;  // an error, or the file shrank under us
            bytes += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, void* into, std::size_t count) override {
        if (offset > size_ || count > size_ - offset) return false;
        if (count > 0) std::memcpy(into, data_ + offset, count);
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace

int LoadBmp(const char* fileName, ImageBuffer* image) {
    if (fileName == nullptr || !LoadableImage(image)) return LoadIllegalCall;
    const std::size_t length = strnlen(fileName, MaxNameLength + 1);
    if (length > MaxNameLength) return LoadIllegalCall;

    // Names are written with backslashes between folders.
    char path[MaxNameLength + 1];
    for (std::size_t i = 0; i < length; ++i) path[i] = fileName[i] == '\\' ? '/' : fileName[i];
    path[length] = '\0';

    // Non-blocking, so that opening a FIFO or a device cannot hang; it is refused below.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return LoadFileNotFound;
    struct stat info {};
    int status;
    if (fstat(fd, &info) != 0) {
        status = LoadFormatError;
    } else if (!S_ISREG(info.st_mode)) {
        status = LoadFileNotFound;  // a directory, FIFO or device is not a picture file
    } else {
        FileSource source(fd, static_cast<std::uint64_t>(info.st_size));
        CheckedCallBoundary();
        CheckedImageUse(image, false);
        NoteImageChanged(image);
        status = DecodeBmp(source, image);
        CheckedImageDrawn(image);
    }
    close(fd);
    return status;
}

int LoadBmpFromMemory(const std::uint8_t* data, std::size_t size, ImageBuffer* image) {
    if (data == nullptr && size > 0) return LoadIllegalCall;
    if (!LoadableImage(image)) return LoadIllegalCall;
    MemorySource source(data, size);
    CheckedCallBoundary();
    CheckedImageUse(image, false);
    NoteImageChanged(image);  // as LoadBmp: the decoder may write pixels
    const int status = DecodeBmp(source, image);
    CheckedImageDrawn(image);
    return status;
}

}  // namespace platform
