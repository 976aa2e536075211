#include "experiment/datapacket_reader.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

namespace kyt {

namespace {

constexpr size_t BlockBytes = size_t(1) << 20;
// Rows are handed to the XML parser in slices of about this size: small enough that the first
// rows reach the caller soon and each parsing thread keeps little memory.
constexpr size_t BatchBytes = size_t(1) << 18;

std::string Damaged(std::string_view name, uint64_t offset) {
    return std::string(name) + ": damaged at byte " + std::to_string(offset);
}

std::string ParseFailure(std::string_view name, const pugi::xml_parse_result& result,
                         uint64_t offset) {
    return "Cannot read " + std::string(name) + ": " + result.description() + " at byte " +
           std::to_string(offset);
}

// Visits the rows of a parsed ROWDATA element (or of a fragment of its content).
class TRowWalker {
public:
    explicit TRowWalker(const TDatapacketRowVisitor& visitor) : visitor_(visitor) {}

    // False when the visitor asked to stop.
    bool Walk(const pugi::xml_node& parent) {
        for (const pugi::xml_node& node : parent.children("ROW")) {
            attributes_.clear();
            for (const pugi::xml_attribute& attribute : node.attributes())
                attributes_.push_back({attribute.name(), attribute.value()});
            if (!visitor_(attributes_))
                return false;
        }
        return true;
    }

private:
    const TDatapacketRowVisitor& visitor_;
    std::vector<TDatapacketAttribute> attributes_;
};

// A slice of ROWDATA parsed on a thread of its own: its rows' attributes, each row's end in
// them, and the progress to tell once they are visited. The views point into Document.
struct TParsedSlice {
    std::string Bytes;
    pugi::xml_document Document;
    std::vector<TDatapacketAttribute> Attributes;
    std::vector<size_t> RowEnds;
    std::string Error; // the slice is not well-formed
    uint64_t BytesRead = 0, Size = 0;
};

std::unique_ptr<TParsedSlice> ParseSlice(std::string bytes, uint64_t offset, std::string_view name,
                                         uint64_t bytesRead, uint64_t size) {
    auto slice = std::make_unique<TParsedSlice>();
    slice->Bytes = std::move(bytes);
    slice->BytesRead = bytesRead;
    slice->Size = size;
    const pugi::xml_parse_result result = slice->Document.load_buffer_inplace(
        slice->Bytes.data(), slice->Bytes.size(), pugi::parse_default | pugi::parse_fragment,
        pugi::encoding_utf8);
    if (!result) {
        slice->Error = ParseFailure(name, result, offset + uint64_t(result.offset));
        return slice;
    }
    for (const pugi::xml_node& node : slice->Document.children("ROW")) {
        for (const pugi::xml_attribute& attribute : node.attributes())
            slice->Attributes.push_back({attribute.name(), attribute.value()});
        slice->RowEnds.push_back(slice->Attributes.size());
    }
    return slice;
}

// The slices from the thread that cuts them, through the threads that parse them, to the thread
// that visits their rows, in file order; then how the read ended. A few slices are parsed ahead
// at most. The parsing threads stay for the whole read: every thread that allocates keeps a heap
// of its own, which is not given back when the thread ends.
class TSliceChannel {
public:
    using TParse = std::packaged_task<std::unique_ptr<TParsedSlice>()>;
    static constexpr size_t Ahead = 4;

    // False when the reader stopped meanwhile (nothing is taken then).
    bool Push(TParse parse) {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [&] { return fStopped || fSlices.size() < Ahead; });
        if (fStopped)
            return false;
        fSlices.push_back(parse.get_future());
        fParses.push_back(std::move(parse));
        fChanged.notify_all();
        return true;
    }
    // A parsing thread's work: the slices as they come, until the read ended or stopped.
    void Parse() {
        while (true) {
            TParse parse;
            {
                std::unique_lock lock(fMutex);
                fChanged.wait(lock, [&] { return fStopped || fFinished || !fParses.empty(); });
                if (fStopped || fParses.empty())
                    return;
                parse = std::move(fParses.front());
                fParses.pop_front();
            }
            parse();
        }
    }
    // The read ended: nothing when the packet is to be parsed whole, else its outcome, with the
    // progress to tell at the end of a successful one.
    void Finish(std::optional<TStoreResult> outcome, uint64_t bytesRead, uint64_t size) {
        std::lock_guard lock(fMutex);
        fOutcome = std::move(outcome);
        fBytesRead = bytesRead;
        fSize = size;
        fFinished = true;
        fChanged.notify_all();
    }
    void Fail(std::exception_ptr error) {
        std::lock_guard lock(fMutex);
        fError = std::move(error);
        fFinished = true;
        fChanged.notify_all();
    }
    // The next slice; nothing once the read ended and every slice was taken.
    std::optional<std::future<std::unique_ptr<TParsedSlice>>> Pop() {
        std::unique_lock lock(fMutex);
        fChanged.wait(lock, [&] { return fFinished || !fSlices.empty(); });
        if (fSlices.empty())
            return std::nullopt;
        auto slice = std::move(fSlices.front());
        fSlices.pop_front();
        fChanged.notify_all();
        return slice;
    }
    // After Pop gave nothing.
    std::optional<TStoreResult> Outcome(uint64_t& bytesRead, uint64_t& size) {
        std::lock_guard lock(fMutex);
        if (fError)
            std::rethrow_exception(fError);
        bytesRead = fBytesRead;
        size = fSize;
        return fOutcome;
    }
    // The visitor is done: the cutting thread stops at its next slice, the parsing threads at
    // once.
    void Stop() {
        std::lock_guard lock(fMutex);
        fStopped = true;
        fChanged.notify_all();
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    std::deque<std::future<std::unique_ptr<TParsedSlice>>> fSlices;
    std::deque<TParse> fParses;
    bool fStopped = false;
    bool fFinished = false;
    std::optional<TStoreResult> fOutcome;
    std::exception_ptr fError;
    uint64_t fBytesRead = 0, fSize = 0;
};

// Where the packet's bytes come from: a file read block by block, or text in memory.
class TSource {
public:
    explicit TSource(std::string_view text) : text_(text), size_(text.size()) {}
    TSource(std::ifstream& file, uint64_t size) : file_(&file), size_(size) {}

    // Appends the next block to `out`; false when nothing is left or reading failed.
    bool Read(std::string& out) {
        if (!file_) {
            if (text_.empty())
                return false;
            Check(text_);
            out.append(text_);
            read_ += text_.size();
            text_ = {};
            return true;
        }
        const size_t old = out.size();
        out.resize(old + BlockBytes);
        file_->read(out.data() + old, std::streamsize(BlockBytes));
        const auto got = size_t(file_->gcount());
        out.resize(old + got);
        Check(std::string_view(out).substr(old));
        read_ += got;
        if (file_->bad())
            failed_ = true;
        return got > 0;
    }
    bool Failed() const { return failed_; }
    // Offset of the first NUL byte read so far: a UTF-8 packet holds none, but a zero-filled
    // range is what a power loss leaves in a file.
    std::optional<uint64_t> NulAt() const { return nulAt_; }
    uint64_t BytesRead() const { return read_; }
    uint64_t Size() const { return size_; }

private:
    // Called before read_ counts `block`.
    void Check(std::string_view block) {
        if (nulAt_)
            return;
        if (const size_t at = block.find('\0'); at != std::string_view::npos)
            nulAt_ = read_ + at;
    }

    std::string_view text_;
    std::ifstream* file_ = nullptr;
    std::optional<uint64_t> nulAt_;
    uint64_t size_;
    uint64_t read_ = 0;
    bool failed_ = false;
};

// Reads a packet without holding its whole tree: the markup around ROWDATA (the "skeleton") is
// collected and parsed once at the end to prove the document well-formed, while the content of
// ROWDATA is cut between its top-level elements and parsed slice by slice. Only UTF-8 packets
// without an internal DOCTYPE subset take this road; anything else it declines before the first
// row, and the caller parses the document whole.
class TStreamingReader {
public:
    TStreamingReader(TSource& source, TSliceChannel& channel, std::string_view name)
        : source_(source), channel_(channel), name_(name) {}

    // Nothing when the packet must be parsed whole instead. The slices go to the channel, each
    // parsed on a thread of its own; a failure the slices hold is found by their reader.
    std::optional<TStoreResult> Run();

private:
    enum class TItem { Text, Markup, Start, Empty, End };
    enum class TScan { Complete, NeedMore, Unsupported };
    enum class TState { Prolog, Rows, Epilogue };

    TScan Scan(size_t p, TItem& kind, std::string_view& name, size_t& end) const;
    TScan Until(std::string_view terminator, size_t from, size_t& end) const;
    bool Fill();
    bool DeclaresOtherEncoding(std::string_view declaration) const;
    // Hands buf_[from, to) on as a slice of ROWDATA to be parsed; false when the reader of the
    // slices stopped.
    bool Flush(size_t from, size_t to);
    // Drops the bytes before `keepFrom` once they are many; returns how many were dropped.
    size_t Compact(size_t keepFrom);
    TStoreResult Fail(std::string message) const {
        return TStoreResult::Failure(std::move(message));
    }

    TSource& source_;
    TSliceChannel& channel_;
    std::string_view name_;
    std::string buf_;
    uint64_t base_ = 0; // file offset of buf_[0]
    bool eof_ = false;
    std::string skeleton_;
};

bool TStreamingReader::Fill() {
    if (eof_)
        return false;
    if (!source_.Read(buf_))
        eof_ = true;
    return !eof_;
}

size_t TStreamingReader::Compact(size_t keepFrom) {
    if (keepFrom < BlockBytes)
        return 0;
    buf_.erase(0, keepFrom);
    base_ += keepFrom;
    return keepFrom;
}

TStreamingReader::TScan TStreamingReader::Until(std::string_view terminator, size_t from,
                                                size_t& end) const {
    const size_t found = buf_.find(terminator, from);
    if (found == std::string::npos)
        return eof_ ? TScan::Unsupported : TScan::NeedMore;
    end = found + terminator.size();
    return TScan::Complete;
}

TStreamingReader::TScan TStreamingReader::Scan(size_t p, TItem& kind, std::string_view& name,
                                               size_t& end) const {
    const std::string& b = buf_;
    const auto incomplete = [&] { return eof_ ? TScan::Unsupported : TScan::NeedMore; };
    if (b[p] != '<') {
        kind = TItem::Text;
        end = b.find('<', p);
        if (end == std::string::npos) {
            if (!eof_)
                return TScan::NeedMore;
            end = b.size();
        }
        return TScan::Complete;
    }
    if (b.size() - p < 9 && !eof_)
        return TScan::NeedMore; // enough to tell the kinds of markup apart
    if (b.size() - p < 2)
        return TScan::Unsupported;
    const char second = b[p + 1];
    if (second == '?') {
        kind = TItem::Markup;
        return Until("?>", p + 2, end);
    }
    if (second == '!') {
        if (b.compare(p, 4, "<!--") == 0) {
            kind = TItem::Markup;
            return Until("-->", p + 4, end);
        }
        if (b.compare(p, 9, "<![CDATA[") == 0) {
            kind = TItem::Text;
            return Until("]]>", p + 9, end);
        }
        // A document type declaration; one with an internal subset is left to the whole parse.
        kind = TItem::Markup;
        for (size_t i = p + 2; i < b.size(); ++i) {
            const char c = b[i];
            if (c == '[' || c == '<')
                return TScan::Unsupported;
            if (c == '"' || c == '\'') {
                const size_t close = b.find(c, i + 1);
                if (close == std::string::npos)
                    return incomplete();
                i = close;
            } else if (c == '>') {
                end = i + 1;
                return TScan::Complete;
            }
        }
        return incomplete();
    }
    const bool closing = second == '/';
    const size_t nameStart = p + (closing ? 2 : 1);
    size_t nameEnd = nameStart;
    while (nameEnd < b.size() && !std::strchr(" \t\r\n/>", b[nameEnd]) && b[nameEnd] != '<' &&
           b[nameEnd] != '"' && b[nameEnd] != '\'')
        ++nameEnd;
    if (nameEnd == b.size())
        return incomplete();
    if (nameEnd == nameStart || std::strchr("<\"'", b[nameEnd]))
        return TScan::Unsupported;
    name = std::string_view(b).substr(nameStart, nameEnd - nameStart);
    for (size_t i = nameEnd; i < b.size(); ++i) {
        const char c = b[i];
        if (c == '"' || c == '\'') {
            const size_t close = b.find(c, i + 1);
            if (close == std::string::npos)
                return incomplete();
            i = close;
        } else if (c == '<') {
            return TScan::Unsupported;
        } else if (c == '>') {
            end = i + 1;
            kind = closing ? TItem::End : (b[i - 1] == '/' ? TItem::Empty : TItem::Start);
            return TScan::Complete;
        }
    }
    return incomplete();
}

bool TStreamingReader::DeclaresOtherEncoding(std::string_view declaration) const {
    const size_t key = declaration.find("encoding");
    if (key == std::string_view::npos)
        return false;
    const size_t quote = declaration.find_first_of("\"'", key);
    if (quote == std::string_view::npos)
        return true;
    const size_t close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string_view::npos)
        return true;
    std::string value(declaration.substr(quote + 1, close - quote - 1));
    for (char& c : value)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return value != "utf-8" && value != "utf8";
}

bool TStreamingReader::Flush(size_t from, size_t to) {
    if (to <= from)
        return true;
    std::string bytes(buf_, from, to - from);
    const uint64_t offset = base_ + from;
    return channel_.Push(
        TSliceChannel::TParse([bytes = std::move(bytes), offset, name = name_,
                               read = source_.BytesRead(), size = source_.Size()]() mutable {
            return ParseSlice(std::move(bytes), offset, name, read, size);
        }));
}

std::optional<TStoreResult> TStreamingReader::Run() {
    Fill();
    if (buf_.empty())
        return std::nullopt;
    size_t pos = buf_.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const unsigned char first = static_cast<unsigned char>(pos < buf_.size() ? buf_[pos] : 0);
    if (first != '<' && first != ' ' && first != '\t' && first != '\r' && first != '\n')
        return std::nullopt; // UTF-16, UTF-32 or not XML at all
    skeleton_.append(buf_, 0, pos);

    TState state = TState::Prolog;
    int depth = 0;    // element depth in the document outside ROWDATA
    int rowDepth = 0; // element depth inside ROWDATA
    size_t batch = 0; // start of the rows not yet parsed
    bool firstItem = true;
    bool rootClosed = false;
    while (true) {
        if (const std::optional<uint64_t> nul = source_.NulAt())
            return Fail(Damaged(name_, *nul));
        if (pos >= buf_.size()) {
            if (!Fill())
                break;
            continue;
        }
        TItem kind = TItem::Text;
        std::string_view name;
        size_t end = 0;
        const TScan scan = Scan(pos, kind, name, end);
        if (scan == TScan::NeedMore) {
            Fill();
            continue;
        }
        if (scan == TScan::Unsupported) {
            if (state == TState::Prolog)
                return std::nullopt;
            return Fail("Cannot read " + std::string(name_) +
                        ": malformed or incomplete XML near byte " + std::to_string(base_ + pos));
        }
        if (state == TState::Epilogue) {
            // After the document's element only comments, processing instructions and white
            // space may follow; a second document there is damage, not more of this one.
            const std::string_view item = std::string_view(buf_).substr(pos, end - pos);
            const bool blank =
                kind == TItem::Text && item.find_first_not_of(" \t\r\n") == std::string_view::npos;
            const bool declaration = kind == TItem::Markup && item.substr(0, 5) == "<?xml";
            if (rootClosed && !blank && (kind != TItem::Markup || declaration))
                return Fail(Damaged(name_, base_ + pos));
            if (kind == TItem::Start)
                ++depth;
            else if (kind == TItem::End && --depth == 0)
                rootClosed = true;
            skeleton_.append(item);
            pos = end;
            pos -= Compact(pos);
            continue;
        }
        if (state == TState::Prolog) {
            if (firstItem && kind == TItem::Markup && buf_.compare(pos, 5, "<?xml") == 0 &&
                DeclaresOtherEncoding(std::string_view(buf_).substr(pos, end - pos)))
                return std::nullopt;
            firstItem = false;
            const bool rowData = depth == 1 && name == "ROWDATA";
            skeleton_.append(buf_, pos, end - pos);
            if (kind == TItem::Start && rowData) {
                state = TState::Rows;
                batch = end;
            } else if (kind == TItem::Empty && rowData) {
                state = TState::Epilogue;
            } else if (kind == TItem::Start) {
                ++depth;
            } else if (kind == TItem::End && --depth < 0) {
                return std::nullopt;
            }
            pos = end;
            const size_t dropped = Compact(pos);
            pos -= dropped;
            batch -= std::min(batch, dropped);
            continue;
        }
        // Inside ROWDATA: cut only where no element is open.
        if (kind == TItem::Start) {
            ++rowDepth;
        } else if (kind == TItem::End) {
            if (rowDepth == 0) {
                if (!Flush(batch, pos))
                    return TStoreResult::Success();
                skeleton_.append(buf_, pos, end - pos);
                state = TState::Epilogue;
            } else {
                --rowDepth;
            }
        }
        pos = end;
        if (state == TState::Rows && rowDepth == 0 && pos - batch >= BatchBytes) {
            if (!Flush(batch, pos))
                return TStoreResult::Success();
            batch = pos;
            const size_t dropped = Compact(batch);
            pos -= dropped;
            batch -= dropped;
        }
    }
    if (state == TState::Prolog)
        return std::nullopt; // no ROWDATA: let the whole parse say what is wrong
    if (state == TState::Rows)
        return Fail("Cannot read " + std::string(name_) +
                    ": the document ends inside its ROWDATA element");
    buf_.clear();
    buf_.shrink_to_fit();
    if (source_.Failed())
        return Fail("Cannot read " + std::string(name_) + ": " + std::strerror(EIO));
    pugi::xml_document outline;
    const pugi::xml_parse_result result = outline.load_buffer(
        skeleton_.data(), skeleton_.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result)
        return Fail("Cannot read " + std::string(name_) + ": " + result.description());
    return TStoreResult::Success();
}

// The streamed read: the packet is cut into slices and parsed on other threads while this one
// visits the rows of the slices before, in file order. What the visitor sees, and how the read
// ends, are those of one thread doing it all.
std::optional<TStoreResult> ReadStreamed(TSource& source, const TDatapacketRowVisitor& visitor,
                                         const TDatapacketProgress& progress,
                                         std::string_view name) {
    TSliceChannel channel;
    std::thread cutter([&] {
        try {
            TStreamingReader reader(source, channel, name);
            std::optional<TStoreResult> outcome = reader.Run();
            channel.Finish(std::move(outcome), source.BytesRead(), source.Size());
        } catch (...) {
            channel.Fail(std::current_exception());
        }
    });
    std::thread parsers[2];
    for (std::thread& parser : parsers)
        parser = std::thread([&] { channel.Parse(); });
    struct TJoin {
        TSliceChannel& channel;
        std::thread& cutter;
        std::span<std::thread> parsers;
        ~TJoin() {
            channel.Stop();
            // Slices parsed ahead are dropped.
            while (channel.Pop())
                ;
            cutter.join();
            for (std::thread& parser : parsers)
                parser.join();
        }
    } join{channel, cutter, parsers};
    while (std::optional<std::future<std::unique_ptr<TParsedSlice>>> next = channel.Pop()) {
        const std::unique_ptr<TParsedSlice> slice = next->get();
        if (!slice->Error.empty())
            return TStoreResult::Failure(slice->Error);
        size_t begin = 0;
        for (const size_t end : slice->RowEnds) {
            const std::span<const TDatapacketAttribute> attributes(slice->Attributes.data() + begin,
                                                                   end - begin);
            begin = end;
            if (!visitor(attributes))
                return TStoreResult::Success();
        }
        if (progress)
            progress(slice->BytesRead, slice->Size);
    }
    uint64_t bytesRead = 0, size = 0;
    std::optional<TStoreResult> outcome = channel.Outcome(bytesRead, size);
    if (outcome && *outcome && progress)
        progress(bytesRead, size);
    return outcome;
}

// A packet in UTF-16 or UTF-32 holds NUL bytes in every character; the 8-bit ones hold none.
bool IsWide(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
           (!bytes.empty() && bytes[0] == '\0') || (bytes.size() > 1 && bytes[1] == '\0');
}

// Parses a packet the streaming reader declined (another encoding, an internal DOCTYPE subset).
TStoreResult ReadWhole(std::string_view bytes, const TDatapacketRowVisitor& visitor,
                       std::string_view name) {
    if (const size_t nul = bytes.find('\0'); nul != std::string_view::npos && !IsWide(bytes))
        return TStoreResult::Failure(Damaged(name, nul));
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size());
    if (!result)
        return TStoreResult::Failure(ParseFailure(name, result, uint64_t(result.offset)));
    const pugi::xml_node root = document.document_element();
    for (pugi::xml_node next = root.next_sibling(); next; next = next.next_sibling())
        if (next.type() == pugi::node_element)
            return TStoreResult::Failure(Damaged(name, uint64_t(next.offset_debug())));
    const pugi::xml_node rowData = root.child("ROWDATA");
    if (!rowData)
        return TStoreResult::Failure("Cannot read " + std::string(name) +
                                     ": it holds no ROWDATA element");
    TRowWalker walker(visitor);
    walker.Walk(rowData);
    return TStoreResult::Success();
}

} // namespace

TStoreResult ReadDatapacket(const std::filesystem::path& path, const TDatapacketRowVisitor& visitor,
                            const TDatapacketProgress& progress) {
    const std::string name = path.string();
    std::error_code error;
    // A folder opens as a stream here, and its "size" would be taken for a file's.
    if (std::filesystem::is_directory(path, error))
        return TStoreResult::Failure("Cannot open " + name + ": " + std::strerror(EISDIR));
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return TStoreResult::Failure("Cannot open " + name + ": " +
                                     std::strerror(errno ? errno : ENOENT));
    const auto size = std::filesystem::file_size(path, error);
    TSource source(file, error ? 0 : uint64_t(size));
    if (std::optional<TStoreResult> streamed = ReadStreamed(source, visitor, progress, name))
        return *streamed;
    file.clear();
    file.seekg(0);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return TStoreResult::Failure("Cannot read " + name + ": " + std::strerror(EIO));
    TStoreResult whole = ReadWhole(bytes, visitor, name);
    if (whole && progress)
        progress(size, size);
    return whole;
}

TStoreResult ReadDatapacketText(std::string_view text, const TDatapacketRowVisitor& visitor,
                                std::string_view name) {
    TSource source(text);
    const TDatapacketProgress none;
    if (std::optional<TStoreResult> streamed = ReadStreamed(source, visitor, none, name))
        return *streamed;
    return ReadWhole(text, visitor, name);
}

TStoreResult LoadDatapacket(const std::filesystem::path& path, TDataTable& table,
                            const TDatapacketProgress& progress) {
    // Attributes come in the same order on most rows: remember the field of each position and
    // look a name up only when it differs from the one seen there before.
    std::vector<std::pair<std::string, int>> byPosition;
    size_t rowNumber = 0;
    std::string failure;
    const auto visit = [&](std::span<const TDatapacketAttribute> attributes) {
        ++rowNumber;
        const size_t row = table.Append();
        if (byPosition.size() < attributes.size())
            byPosition.resize(attributes.size(), {std::string(), -1});
        for (size_t i = 0; i < attributes.size(); ++i) {
            const TDatapacketAttribute& attribute = attributes[i];
            auto& known = byPosition[i];
            if (known.first != attribute.Name)
                known = {std::string(attribute.Name), table.FindField(attribute.Name)};
            if (known.second < 0)
                continue;
            try {
                table.SetString(row, known.second, attribute.Value);
            } catch (const std::exception& e) {
                failure = "Cannot read " + path.string() + ", row " + std::to_string(rowNumber) +
                          ": " + e.what();
                return false;
            }
        }
        return true;
    };
    TStoreResult result = ReadDatapacket(path, visit, progress);
    if (result && !failure.empty())
        return TStoreResult::Failure(failure);
    return result;
}

} // namespace kyt
