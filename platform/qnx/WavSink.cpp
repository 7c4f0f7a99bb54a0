// The output that writes every PCM byte that would be played into a WAV file.
#include "SoundBackend.h"
#include "wav/WavHeader.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qnx::sound {

namespace {

// PATH for the first file, then PATH with "-N" before its extension ("out.wav", "out-2.wav").
std::string SegmentPath(const std::string &path, int segment)
{
    if (segment <= 1)
        return path;
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t at =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1 ? path.size() : dot;
    return path.substr(0, at) + "-" + std::to_string(segment) + path.substr(at);
}

// Said once per file that cannot be opened or written whole: the file and the reason.
constexpr const char *kCannotWrite = "%s: cannot write '%s': %s\n";

// The WAV file of the process, in one format. Sound of another format (a stream that changes its
// channels or rate, or a piece after another) goes on in a numbered file beside it, so that each
// file holds the exact samples played and nothing played before is lost. Samples go straight to
// the file (no buffer that a later flush could fail to empty), so that the header counts exactly
// the bytes the file holds; a failed write ends the channel's play with its reason.
class WavFile {
public:
    explicit WavFile(std::string path) : path_(std::move(path)) {}
    ~WavFile()
    {
        std::lock_guard lock(mutex_);
        CloseLocked();
    }

    int Begin(const snd_pcm_format_t &format)
    {
        std::lock_guard lock(mutex_);
        if (fd_ >= 0 && format.rate == format_.rate && format.voices == format_.voices &&
            FormatBytesPerSample(format.format) == FormatBytesPerSample(format_.format))
            return error_ ? -error_ : 0;
        if (const int closed = CloseLocked(); closed < 0)
            return closed;
        segmentPath_ = SegmentPath(path_, ++segments_);
        fd_ = ::open(segmentPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return FailLocked(errno);
        error_ = 0;
        format_ = format;
        dataBytes_ = 0;
        // The samples follow the header, which is rewritten in place as they grow.
        if (const int written = WriteHeaderLocked(); written < 0)
            return written;
        return ::lseek(fd_, static_cast<off_t>(wav::kHeaderBytes), SEEK_SET) < 0 ? FailLocked(errno) : 0;
    }

    // The bytes' count, or the negative error that stopped them (then only what was written is counted).
    ssize_t Append(const unsigned char *data, size_t size, int format)
    {
        std::lock_guard lock(mutex_);
        if (fd_ < 0 || error_)
            return -(error_ ? error_ : EBADF);
        std::vector<unsigned char> wav(data, data + size);
        ToWavSamples(wav, format);
        for (size_t done = 0; done < wav.size();) {
            const ssize_t n = ::write(fd_, wav.data() + done, wav.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : ENOSPC;
                WriteHeaderLocked();
                return FailLocked(error);
            }
            done += static_cast<size_t>(n);
            dataBytes_ += static_cast<size_t>(n);
        }
        return static_cast<ssize_t>(size);
    }

    // Completes the header so that the file is valid as it stands; 0, or the negative error.
    int Finish()
    {
        std::lock_guard lock(mutex_);
        if (fd_ < 0)
            return error_ ? -error_ : 0;
        const int result = WriteHeaderLocked();
        return error_ ? -error_ : result;
    }

private:
    // WAV holds unsigned 8-bit and signed little-endian 16-bit samples.
    static void ToWavSamples(std::vector<unsigned char> &bytes, int format)
    {
        switch (format) {
        case SND_PCM_SFMT_S8:
            for (auto &b : bytes)
                b ^= 0x80;
            break;
        case SND_PCM_SFMT_U16_LE:
            for (size_t i = 1; i < bytes.size(); i += 2)
                bytes[i] ^= 0x80;
            break;
        case SND_PCM_SFMT_S16_BE:
        case SND_PCM_SFMT_U16_BE:
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
                std::swap(bytes[i], bytes[i + 1]);
                if (format == SND_PCM_SFMT_U16_BE)
                    bytes[i + 1] ^= 0x80;
            }
            break;
        default: break;
        }
    }

    // The header over the first bytes, counting the sample bytes the file holds.
    int WriteHeaderLocked()
    {
        const wav::Format format =
            wav::PcmFormat(format_.rate, format_.voices, FormatBytesPerSample(format_.format) * 8);
        const auto header = wav::Header(format, static_cast<uint32_t>(dataBytes_));
        const ssize_t n = ::pwrite(fd_, header.data(), header.size(), 0);
        if (n == static_cast<ssize_t>(header.size()))
            return 0;
        return FailLocked(n < 0 ? errno : ENOSPC);
    }

    // Closes the current file, its header completed; 0, or the negative error.
    int CloseLocked()
    {
        if (fd_ < 0)
            return 0;
        int result = error_ ? 0 : WriteHeaderLocked();
        if (::close(fd_) != 0 && result == 0)
            result = FailLocked(errno);
        fd_ = -1;
        return result;
    }

    // Keeps the first failure of the file and says it once; the negative error.
    int FailLocked(int error)
    {
        if (!error_) {
            error_ = error;
            std::fprintf(stderr, kCannotWrite, kSinkVariable,
                         segmentPath_.empty() ? path_.c_str() : segmentPath_.c_str(), std::strerror(error));
        }
        return -error_;
    }

    std::mutex mutex_;
    std::string path_;
    std::string segmentPath_;  // the file now written
    int fd_ = -1;
    int error_ = 0;     // the file's first failure
    int segments_ = 0;  // files begun
    snd_pcm_format_t format_{};
    size_t dataBytes_ = 0;  // sample bytes the file holds
};

class WavPcm : public BasicPcm {
public:
    explicit WavPcm(WavFile &file) : file_(file) {}
    // A channel with a file of its own.
    explicit WavPcm(std::unique_ptr<WavFile> own) : own_(std::move(own)), file_(*own_) {}
    ~WavPcm() override { file_.Finish(); }

    int Params(const snd_pcm_channel_params_t &params) override
    {
        int result = BasicPcm::Params(params);
        return result < 0 ? result : file_.Begin(params.format);
    }

    // A file has no fragments to complete.
    ssize_t WritePadding(const void *, size_t size) override { return static_cast<ssize_t>(size); }

    int Flush() override
    {
        const int finished = file_.Finish();
        const int flushed = BasicPcm::Flush();
        return finished < 0 ? finished : flushed;
    }

private:
    ssize_t Consume(const unsigned char *data, size_t size, const snd_pcm_format_t &format) override
    {
        return file_.Append(data, size, format.format);
    }

    std::unique_ptr<WavFile> own_;
    WavFile &file_;
};

class WavSink : public SoftCard {
public:
    explicit WavSink(const std::string &path) : SoftCard("Wav", "Zephra WAV file output"), path_(path), file_(path) {}

private:
    // A path with "%d" gives each channel opened a file of its own, numbered from 1 in the order
    // of opening (players side by side in one process); else every channel plays into one file.
    std::unique_ptr<PcmStream> NewPcm() override
    {
        const size_t at = path_.find("%d");
        if (at == std::string::npos)
            return std::make_unique<WavPcm>(file_);
        std::string path = path_;
        path.replace(at, 2, std::to_string(++opened_));
        return std::make_unique<WavPcm>(std::make_unique<WavFile>(path));
    }

    std::string path_;
    std::atomic<int> opened_{0};
    WavFile file_;
};

}  // namespace

std::shared_ptr<Sink> MakeWavSink(const std::string &path)
{
    return std::make_shared<WavSink>(path);
}

}  // namespace qnx::sound
