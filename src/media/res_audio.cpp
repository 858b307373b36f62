// Res: sounds. Ogg Vorbis through libvorbisfile, RIFF WAVE through our own parser.
#include <algorithm>
#include <cstring>
#include <limits>

#include <QFile>

#include <vorbis/vorbisfile.h>

#include "media/res.h"

namespace zz {

namespace {

// A decoded sound longer than this (in samples, all channels) is refused: about twelve minutes of
// stereo at 44.1 kHz, far beyond any packaged track.
constexpr std::size_t MAX_SAMPLES = std::size_t{64} * 1024 * 1024;

// Built byte by byte, so the result does not depend on the machine's byte order or on alignment:
// 0x44 0xAC gives 0xAC44, which is 44100.
std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before the shift, since a top byte of 128 or more would not fit
// a signed int.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Interleaved frames of `channels` samples, kept as they are for one or two channels and
// averaged into one for any other count.
std::shared_ptr<SoundStream> make_stream(std::vector<std::int16_t> samples, int channels, int rate) {
    auto s = std::make_shared<SoundStream>();
    s->mix_rate = rate;
    s->stereo = channels == 2;
    if (channels <= 2) {
        // Half a frame at the end is dropped, so the sample count stays even and the right channel
        // of the last frame exists.
        if (s->stereo && samples.size() % 2) samples.pop_back();
        s->pcm = std::move(samples);
    } else {
        const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
        s->pcm.resize(frames);
        for (std::size_t f = 0; f < frames; ++f) {
            // The sum is wider than a sample because several loud channels together exceed 16
            // bits; the average fits again. Samples 300, 600 and 0 give 300.
            long sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += samples[f * channels + c];
            s->pcm[f] = static_cast<std::int16_t>(sum / channels);
        }
    }
    // No samples at all counts as a failure, so callers get null rather than an empty sound.
    if (s->pcm.empty()) return nullptr;
    return s;
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// libvorbisfile reads from our bytes in memory.
struct MemReader {
    // Not owned: the byte array has to outlive the reader.
    const QByteArray* bytes;
    qsizetype pos = 0;
};

// Sounds longer than this are decoded as they play rather than whole when first asked for.
constexpr double STREAM_AFTER_S = 10.0;

// Follows fread: it returns whole items, not bytes, and fewer than asked for near the end. With
// 100 bytes left, a request for 8500 items of size 1 gives 100, and the next gives 0, which means
// the end.
size_t mem_read(void* dst, size_t size, size_t n, void* src) {
    auto* r = static_cast<MemReader*>(src);
    if (size == 0) return 0;
    const auto left = static_cast<size_t>(r->bytes->size() - r->pos);
    const size_t items = std::min(n, left / size);
    std::memcpy(dst, r->bytes->constData() + r->pos, items * size);
    r->pos += static_cast<qsizetype>(items * size);
    return items;
}

// Follows fseek, with 0 for success and -1 for failure. Standing exactly at the end is allowed,
// which libvorbisfile uses with mem_tell to learn the size. A refused seek leaves the position as
// it was.
int mem_seek(void* src, ogg_int64_t off, int whence) {
    auto* r = static_cast<MemReader*>(src);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : r->bytes->size();
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    const ogg_int64_t to = base + off;
    if (to < 0 || to > r->bytes->size()) return -1;
    r->pos = static_cast<qsizetype>(to);
    return 0;
}

long mem_tell(void* src) {
    return static_cast<long>(static_cast<MemReader*>(src)->pos);
}

// There is no close callback, because the bytes belong to someone else and ov_clear has nothing to
// release for them.
const ov_callbacks MEM_CALLBACKS{mem_read, mem_seek, nullptr, mem_tell};

// One player's decoder of a streamed Ogg Vorbis file, reading the packaged bytes it shares.
class OggDecoder final : public TrackDecoder {
public:
    // libvorbisfile keeps the address of reader_ inside vf_, so the decoder is placed on the heap
    // and never moved or copied.
    static std::unique_ptr<OggDecoder> open(std::shared_ptr<const QByteArray> bytes) {
        auto d = std::unique_ptr<OggDecoder>(new OggDecoder(std::move(bytes)));
        if (ov_open_callbacks(&d->reader_, &d->vf_, nullptr, 0, MEM_CALLBACKS) != 0) return nullptr;
        // Set only after a successful open, so the destructor clears just what was opened; the
        // early return below is then cleaned up by it too.
        d->open_ = true;
        const vorbis_info* info = ov_info(&d->vf_, -1);
        // The upper bound on the rate makes the cast to int in rate() exact.
        if (!info || info->channels < 1 || info->rate < 1 || info->rate > std::numeric_limits<int>::max())
            return nullptr;
        d->channels_ = info->channels;
        d->rate_ = info->rate;
        return d;
    }
    ~OggDecoder() override {
        if (open_) ov_clear(&vf_);
    }
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    int channels() const { return channels_; }
    int rate() const { return static_cast<int>(rate_); }
    // Frames over all links of the file; negative when libvorbisfile cannot tell.
    std::int64_t length() { return ov_pcm_total(&vf_, -1); }

    bool seek(std::int64_t frame) override { return ov_pcm_seek(&vf_, frame) == 0; }

    // Returns the frames written, mono or stereo as in the stream, and may stop short at the end
    // or on an error. The mixer's fill takes 0 as the end of the track.
    std::size_t read(std::int16_t* out, std::size_t frames) override {
        const int out_ch = channels_ == 2 ? 2 : 1;
        std::size_t done = 0;
        while (done < frames) {
            const std::size_t want = std::min(frames - done, BLOCK_FRAMES);
            int link = 0;
            // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. The size is in
            // bytes, and one call usually gives less than asked for, hence the loop.
            const long got = ov_read(&vf_, reinterpret_cast<char*>(block_),
                                     static_cast<int>(want * channels_ * 2), 0, 2, 1, &link);
            // A hole is a gap in the data, not the end; decoding goes on after it.
            if (got == OV_HOLE) continue;
            if (got <= 0) break;
            // A chained file whose later links change the layout ends where the layout changes.
            const vorbis_info* li = ov_info(&vf_, link);
            if (!li || li->channels != channels_ || li->rate != rate_) break;
            // Bytes to frames: 4096 bytes of stereo are 1024 frames.
            const std::size_t n = static_cast<std::size_t>(got) / 2 / static_cast<std::size_t>(channels_);
            if (channels_ <= 2) {
                std::memcpy(out + done * out_ch, block_, n * out_ch * 2);
            } else {
                for (std::size_t f = 0; f < n; ++f) {
                    long sum = 0;
                    for (int c = 0; c < channels_; ++c)
                        sum += block_[f * channels_ + c];
                    out[done + f] = static_cast<std::int16_t>(sum / channels_);
                }
            }
            done += n;
        }
        return done;
    }

private:
    static constexpr std::size_t BLOCK_FRAMES = 1024;
    explicit OggDecoder(std::shared_ptr<const QByteArray> bytes)
        : bytes_(std::move(bytes)), reader_{bytes_.get()} {}

    // Must stay declared before reader_, which is initialised from it. Sharing ownership keeps the
    // bytes alive for as long as a decoder plays.
    std::shared_ptr<const QByteArray> bytes_;
    // Each decoder has its own read position, so two of them can stand at different places in the
    // same bytes.
    MemReader reader_;
    OggVorbis_File vf_{};
    bool open_ = false;
    int channels_ = 0;
    long rate_ = 0;
    std::int16_t block_[BLOCK_FRAMES * 8]{}; // up to eight channels a frame
};

// A long Ogg Vorbis file as a streamed sound; a short one (or one whose length is unknown) null.
std::shared_ptr<const SoundStream> streamed_ogg(const QByteArray& bytes) {
    // Copying a QByteArray shares its data, so the file is not duplicated; this handle outlives
    // the caller's variable.
    auto shared = std::make_shared<const QByteArray>(bytes);
    auto probe = OggDecoder::open(shared);
    if (!probe) return nullptr;
    const std::int64_t length = probe->length();
    // At 44100 Hz, 441000 frames are streamed and 440999 are not. The null tells Res::audio to try
    // decoding the file whole.
    if (length <= 0 || static_cast<double>(length) < STREAM_AFTER_S * probe->rate()) return nullptr;
    auto s = std::make_shared<SoundStream>();
    s->mix_rate = probe->rate();
    s->stereo = probe->channels() == 2;
    s->vorbis = true;
    s->length = length;
    // Every call opens a new decoder, so a track can fade out in one music player while the other
    // starts it afresh. It may give null, which the mixer treats as a failed track.
    s->open = [shared]() -> std::unique_ptr<TrackDecoder> { return OggDecoder::open(shared); };
    return s;
}

// Decodes everything at once into memory. The reader and decoder live only during this call, so
// nothing in the result refers to bytes.
std::shared_ptr<const SoundStream> decode_ogg(const QByteArray& bytes) {
    if (bytes.isEmpty()) return nullptr;
    MemReader reader{&bytes};
    OggVorbis_File vf;
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, MEM_CALLBACKS) != 0) return nullptr;
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->rate < 1 || info->rate > std::numeric_limits<int>::max()) {
        ov_clear(&vf);
        return nullptr;
    }
    const int channels = info->channels;
    const int rate = static_cast<int>(info->rate);
    std::vector<std::int16_t> samples;
    char block[16384];
    // No link seen yet, so the first block is taken without a layout check.
    int link = -1;
    for (;;) {
        int this_link = 0;
        const long got = ov_read(&vf, block, sizeof block, 0, 2, 1, &this_link);
        if (got == OV_HOLE) continue;
        if (got <= 0) break;
        // A chained file whose later links change the layout: keep what came before.
        if (link >= 0 && this_link != link) {
            const vorbis_info* li = ov_info(&vf, this_link);
            if (!li || li->channels != channels || li->rate != info->rate) break;
        }
        link = this_link;
        const std::size_t n = static_cast<std::size_t>(got) / 2;
        // Reaching the limit ends decoding and keeps the samples gathered so far.
        if (samples.size() + n > MAX_SAMPLES) break;
        const std::size_t at = samples.size();
        samples.resize(at + n);
        std::memcpy(samples.data() + at, block, n * 2);
    }
    // Needed on every way out once the open has succeeded; channels and rate were copied before,
    // as info points into vf.
    ov_clear(&vf);
    samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(channels));
    auto s = make_stream(std::move(samples), channels, rate);
    // Set after make_stream, which knows nothing of the source. The mixer loops Vorbis music even
    // while it fades out.
    if (s) s->vorbis = true;
    return s;
}

// Absolute and compiled-in paths are left as they are, as is everything while no root is set;
// other paths are put under the root.
QString raw_path(const std::string& base, const char* ext) {
    const QString rel = QString::fromStdString(base) + "." + ext;
    if (Res::root().empty() || rel.startsWith('/') || rel.startsWith(":/")) return rel;
    return QString::fromStdString(Res::root()) + "/" + rel;
}

} // namespace

std::shared_ptr<const SoundStream> Res::ogg(std::span<const std::uint8_t> bytes) {
    // The size is passed on as an int below, so anything larger is turned away first.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return nullptr;
    // fromRawData does not copy, which is fine because decode_ogg has finished with the bytes when
    // it returns.
    return decode_ogg(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
}

std::shared_ptr<const SoundStream> Res::wav(std::span<const std::uint8_t> b) {
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return nullptr;
    int format = -1; // none until a "fmt " chunk is read
    int channels = 1;
    std::uint32_t rate = 44100;
    int bits = 16;
    std::span<const std::uint8_t> data;
    // The chunks begin after "RIFF", the size field and "WAVE".
    std::size_t pos = 12;
    // pos never exceeds the size, thanks to the check at the end of the loop, so this unsigned
    // subtraction cannot wrap round.
    while (b.size() - pos >= 8) {
        const std::uint8_t* head = b.data() + pos;
        const std::uint32_t size = le32(head + 4);
        const std::size_t body = pos + 8;
        // A chunk claiming more than the file holds is cut to what is there, so a truncated
        // recording still plays up to its end.
        const std::size_t present = std::min<std::size_t>(size, b.size() - body);
        if (std::memcmp(head, "fmt ", 4) == 0 && present >= 16) {
            const std::uint8_t* f = b.data() + body;
            format = le16(f);
            channels = le16(f + 2);
            rate = le32(f + 4);
            bits = le16(f + 14);
        } else if (std::memcmp(head, "data", 4) == 0) {
            data = b.subspan(body, present);
        }
        // Chunks are padded to an even length: a body at 44 with size 5 is followed by a chunk at
        // 50. The sum is made in 64 bits, as a size close to 4 GiB could overflow 32.
        const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1u);
        if (next > b.size()) break;
        pos = static_cast<std::size_t>(next);
    }
    // A rate of 0 would never advance a voice; no real file has it.
    if (format != 1 || data.empty() || (bits != 16 && bits != 8) || rate == 0 ||
        rate > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        return nullptr;
    // A channel count of 0 is read as mono.
    const int ch = std::max(channels, 1);
    std::vector<std::int16_t> samples;
    if (bits == 16) {
        // An odd byte at the end is half a sample and is left out.
        samples.resize(data.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(le16(data.data() + 2 * i));
    } else {
        // 8-bit WAV is unsigned: 128 is silence.
        samples.resize(data.size());
        // Adding 128 modulo 256 moves the centre to 0, and 256 scales it to 16 bits: 128 gives 0,
        // 255 gives 32512 and 0 gives -32768.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(static_cast<std::int8_t>((data[i] + 128) & 0xFF) * 256);
    }
    if (ch > 2) samples.resize(samples.size() - samples.size() % static_cast<std::size_t>(ch));
    return make_stream(std::move(samples), ch, static_cast<int>(rate));
}

// The place counts before the format: a compiled-in "wav" wins over an "ogg" on disk.
std::shared_ptr<const SoundStream> Res::audio(const std::string& base) {
    // Packaged resources compiled into the program first, then files on disk.
    const QString candidates[] = {":/" + QString::fromStdString(base) + ".ogg",
                                  ":/" + QString::fromStdString(base) + ".wav", raw_path(base, "ogg"),
                                  raw_path(base, "wav")};
    for (const QString& path : candidates) {
        // A base that already starts with ":/" would get the prefix twice; it is skipped here and
        // found through raw_path, which leaves it alone.
        if (path.startsWith(":/:/") || (path.startsWith(":/") && !QFile::exists(path))) continue;
        const QByteArray bytes = read_all(path);
        if (bytes.isEmpty()) continue;
        std::shared_ptr<const SoundStream> s;
        if (path.endsWith(".ogg")) {
            s = streamed_ogg(bytes);
            if (!s) s = decode_ogg(bytes);
        } else
            s = wav({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                     static_cast<std::size_t>(bytes.size())});
        // A file that is there but cannot be decoded does not end the search; the next candidate
        // is tried.
        if (s) return s;
    }
    return nullptr;
}

} // namespace zz
