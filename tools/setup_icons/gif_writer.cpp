/*
 * Encodes a list of QImages as an animated GIF89a held in one in-memory string, then writes it to
 * disk through QFile in a single call. The header carries no global colour table and a looping
 * application extension. Each frame is converted to ARGB32 and mapped to palette indices: index 0
 * is transparency, and each new opaque colour gets the next index, 1 to 255, in first-seen order.
 * A frame is then written as a graphic control block, an image descriptor with its own 256-entry
 * colour table, and its indices packed by Lzw.
 */
#include "tools/setup_icons/gif_writer.h"

#include <QFile>

#include <cstdint>
#include <map>
#include <string>

namespace kyt {

namespace {

// Appends the low 16 bits of v little-endian, as GIF sizes and delays need; 300 becomes 0x2C,
// 0x01.
void Word(std::string& out, int v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// LZW with 8-bit symbols that never grows past 9-bit codes: a clear code is sent before the
// table would need a tenth bit, which every decoder accepts.
std::string Lzw(const std::vector<uint8_t>& indices) {
    std::string bytes;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    // Packs each 9-bit code least-significant-bit first; whole bytes are flushed at once, so
    // bitCount stays below 8 between calls and never exceeds 16.
    const auto put = [&](int code) {
        bitBuffer |= uint32_t(code) << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            bytes += char(bitBuffer & 0xFF);
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };
    constexpr int Clear = 256;
    constexpr int End = 257;
    int next = 258;
    put(Clear);
    for (uint8_t index : indices) {
        // Every index goes out as a literal code, so the data is never compressed; the reset only
        // keeps the decoder's table below 512 entries, the limit for 9-bit codes.
        if (next >= 511) {
            put(Clear);
            next = 258;
        }
        put(index);
        ++next; // the decoder adds an entry for every code after the first
    }
    put(End);
    // Flushes the last partial byte, whose unused high bits are zero.
    if (bitCount > 0)
        bytes += char(bitBuffer & 0xFF);
    // Sub-blocks of at most 255 bytes.
    std::string blocks;
    // 600 bytes become sub-blocks of 255, 255 and 90, then a zero-length terminator.
    for (size_t i = 0; i < bytes.size(); i += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - i);
        blocks += char(n);
        blocks.append(bytes, i, n);
    }
    blocks += char(0);
    return blocks;
}

} // namespace

bool WriteAnimatedGif(const QString& path, const std::vector<QImage>& frames, int delayCs) {
    if (frames.empty())
        return false;
    // The first frame's size is used for the screen, every image descriptor and every pixel loop.
    const int w = frames.front().width();
    const int h = frames.front().height();
    std::string out = "GIF89a";
    Word(out, w);
    Word(out, h);
    // With the table flag clear, the next two bytes are the background index and aspect ratio.
    out += char(0x00); // no global colour table
    out += char(0);
    out += char(0);
    // Loop for ever.
    out += "\x21\xFF\x0B";
    out += "NETSCAPE2.0";
    // Sub-block of 3 bytes: id 1, loop count 0 (meaning loop for ever), then a terminator.
    out += char(3);
    out += char(1);
    Word(out, 0);
    out += char(0);
    for (const QImage& source : frames) {
        const QImage frame = source.convertToFormat(QImage::Format_ARGB32);
        std::map<QRgb, uint8_t> palette;
        std::vector<uint8_t> indices;
        indices.reserve(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb pixel = frame.pixel(x, y);
                if (qAlpha(pixel) < 128) {
                    indices.push_back(0); // transparent
                    continue;
                }
                // Alpha is forced to full, so colours that differ only in alpha share one entry.
                const QRgb opaque = pixel | 0xFF000000u;
                auto found = palette.find(opaque);
                if (found == palette.end()) {
                    // Index 0 is reserved, so a 256th distinct colour fails the whole write and no
                    // file is created.
                    if (palette.size() >= 255)
                        return false;
                    found = palette.emplace(opaque, uint8_t(palette.size() + 1)).first;
                }
                indices.push_back(found->second);
            }
        }
        // Graphic control: restore to background, transparent index 0.
        out += "\x21\xF9\x04";
        // 0x09 is disposal method 2 (0x08) plus the transparency flag (0x01), with transparent
        // index 0 given below.
        out += char(0x09);
        Word(out, delayCs);
        out += char(0);
        out += char(0);
        out += char(0x2C);
        Word(out, 0);
        Word(out, 0);
        Word(out, w);
        Word(out, h);
        // 0x80 marks a local table, and size field 7 means 2^(7+1) = 256 entries.
        out += char(0x87); // local table of 256 entries
        // Entry 0 and any unused entries stay black.
        std::string table(256 * 3, '\0');
        for (const auto& [rgb, index] : palette) {
            table[size_t(index) * 3] = char(qRed(rgb));
            table[size_t(index) * 3 + 1] = char(qGreen(rgb));
            table[size_t(index) * 3 + 2] = char(qBlue(rgb));
        }
        out += table;
        // Code size 8 makes 256 the clear code and 257 the end code, matching Lzw.
        out += char(8); // LZW minimum code size
        out += Lzw(indices);
    }
    out += char(0x3B);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Succeeds only if every byte was written.
    return file.write(out.data(), qint64(out.size())) == qint64(out.size());
}

} // namespace kyt
