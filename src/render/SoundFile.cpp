// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright the Tappolog developers

#include "render/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace render {

namespace {

using Io = SoundFileWriter::Io;

// The most 16-bit mono samples a plain WAV describes: its sizes are 32 bits,
// and the RIFF chunk's counts the 36 bytes of header after it too.
constexpr std::int64_t kPlainWavMostSamples = (0xFFFFFFFFLL - 36) / 2;
// Kept back when the container is chosen by a rendering's estimated length,
// which may fall a few milliseconds short of what is written (a mebisample
// is 5 s at 96000 Hz).
constexpr std::int64_t kEstimateMarginSamples = std::int64_t{1} << 20;

bool IsPlainWav(int format) {
    return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
}

class SoundFileErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "sound file"; }
    std::string message(int value) const override {
        std::string text = sf_error_number(value);
        // Its messages may open with a label that tells a reader nothing.
        constexpr std::string_view kLabel = "Error : ";
        if (text.starts_with(kLabel))
            text.erase(0, kLabel.size());
        return text;
    }
};

Io& IoOf(void* user) {
    return *static_cast<Io*>(user);
}

sf_count_t Failed(Io& io) {
    if (io.error == 0)
        io.error = errno;
    return -1;
}

sf_count_t IoLength(void* user) {
    Io& io = IoOf(user);
    struct stat status {};
    if (::fstat(io.fd, &status) != 0)
        return Failed(io);
    return status.st_size;
}

sf_count_t IoSeek(sf_count_t offset, int whence, void* user) {
    Io& io = IoOf(user);
    const off_t at = ::lseek(io.fd, offset, whence);
    return at < 0 ? Failed(io) : at;
}

sf_count_t IoTell(void* user) {
    return IoSeek(0, SEEK_CUR, user);
}

sf_count_t IoRead(void* data, sf_count_t count, void* user) {
    Io& io = IoOf(user);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::read(io.fd, static_cast<char*>(data) + done, static_cast<std::size_t>(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Failed(io);
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

sf_count_t IoWrite(const void* data, sf_count_t count, void* user) {
    Io& io = IoOf(user);
    sf_count_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(io.fd, static_cast<const char*>(data) + done,
                                    static_cast<std::size_t>(count - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            Failed(io);
            break;
        }
        done += put;
    }
    return done;
}

} // namespace

const std::error_category& SoundFileCategory() {
    static const SoundFileErrorCategory category;
    return category;
}

int SoundFormatFor(const std::string& path, int rate) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    int format = 0;
    if (extension == ".wav")
        format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    else if (extension == ".flac")
        format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    else if (extension == ".ogg")
        format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    else if (extension == ".mp3")
        format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    else
        return 0;
    // A library built without an encoder says so here.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    return sf_format_check(&info) ? format : 0;
}

int FormatForLength(int format, std::int64_t samples) {
    if (IsPlainWav(format) && samples > kPlainWavMostSamples - kEstimateMarginSamples)
        return (format & ~SF_FORMAT_TYPEMASK) | SF_FORMAT_RF64;
    return format;
}

bool FormatHoldsRate(int format, int rate) {
    if ((format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG)
        return true;
    constexpr int kMpegRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
    return std::find(std::begin(kMpegRates), std::end(kMpegRates), rate) != std::end(kMpegRates);
}

SoundFileWriter::~SoundFileWriter() {
    if (sound_ != nullptr)
        sf_close(sound_);
}

std::error_code SoundFileWriter::FailureOf(int libraryError) const {
    if (io_.error != 0)
        return {io_.error, std::generic_category()};
    if (libraryError != SF_ERR_NO_ERROR)
        return {libraryError, SoundFileCategory()};
    return std::make_error_code(std::errc::io_error);
}

std::error_code SoundFileWriter::Open(const std::string& path, int format, int rate) {
    if (const std::error_code error = file_.Create(path))
        return error;
    io_ = Io{file_.Descriptor(), 0};
    SF_VIRTUAL_IO calls{IoLength, IoSeek, IoRead, IoWrite, IoTell};
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    sound_ = sf_open_virtual(&calls, SFM_WRITE, &info, &io_);
    plainWav_ = IsPlainWav(format);
    written_ = 0;
    if (sound_ == nullptr)
        return FailureOf(sf_error(nullptr));
    // Samples beyond full scale are held there rather than wrapping round.
    sf_command(sound_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // An RF64 that ends below 4 GiB after all is closed as a WAV; the
    // library takes this only before the first sample.
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64 &&
        sf_command(sound_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE) != SF_TRUE)
        return std::make_error_code(std::errc::operation_not_supported);
    return {};
}

std::error_code SoundFileWriter::Write(const float* samples, std::size_t count) {
    const auto frames = static_cast<sf_count_t>(count);
    // Past its limit the library would wrap a WAV's sizes round and write
    // a file that lies about its length.
    if (plainWav_ && written_ + frames > kPlainWavMostSamples)
        return std::make_error_code(std::errc::file_too_large);
    if (sf_writef_float(sound_, samples, frames) != frames)
        return FailureOf(sf_error(sound_));
    written_ += frames;
    return {};
}

std::error_code SoundFileWriter::Finish() {
    const int closed = sf_close(sound_);
    sound_ = nullptr;
    if (closed != SF_ERR_NO_ERROR || io_.error != 0)
        return FailureOf(closed);
    return file_.Commit();
}

} // namespace render
