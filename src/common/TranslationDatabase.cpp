/*
 * Converts text between UTF-8 and UTF-16 and keeps a table of records, each with a German text in
 * slot 0 and translations in the other slots. All texts live in a pool addressed by index, with 0
 * standing for the empty text. German texts are found through buckets whose front part BuildIndex
 * sorts; records added since then sit unsorted at the back and are searched one by one.
 * TranslateText looks a text up, adds an unknown German text as a new record and marks the table
 * changed. Parse and Serialize read and write the little-endian file, and
 * InstallTranslationDatabase routes the program-wide translator through one database.
 */
#include "common/TranslationDatabase.h"
#include "common/Utf8.h"

#include "common/AtomicFile.h"
#include "common/Translate.h"

#include <algorithm>
#include <fstream>
#include <iterator>

// ---- UTF-8 / UTF-16 ------------------------------------------------------------------------

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // Each step reads one code point, starting as U+FFFD. For example, with E2 82 AC the lead
        // byte E2 gives len 3 and 0x2, and the two continuation bytes make that 0x82 and then
        // 0x20AC.
        std::uint32_t c = 0xFFFD;
        std::size_t len = 1;
        // This is the smallest code point each length may encode. An overlong form such as C0 80
        // (0 in two bytes) is below 0x80 and so becomes U+FFFD.
        std::uint32_t min = 0;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, c = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, c = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, c = b & 0x07, min = 0x10000;
        } else {
            len = 0; // a stray continuation byte or an invalid lead byte
        }
        if (len > 1) {
            bool ok = i + len <= s.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                const auto cb = static_cast<unsigned char>(s[i + k]);
                ok = (cb & 0xC0) == 0x80;
                c = (c << 6) | (cb & 0x3F);
            }
            // A bad sequence yields one U+FFFD and moves on by one byte only, so the following
            // bytes are read again. A stray continuation byte then gives its own U+FFFD, and
            // surrogate code points and values above 0x10FFFF are refused too.
            if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
                c = 0xFFFD;
                len = 1;
            }
        } else if (len == 0) {
            c = 0xFFFD;
            len = 1;
        }
        // A code point above U+FFFF becomes a surrogate pair. For example, U+1F600 leaves 0xF600,
        // which gives 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t c = s[i];
        // A high surrogate joins only a directly following low one. Any other surrogate unit on
        // its own becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// ---- the database --------------------------------------------------------------------------

TTranslationDatabase::TTranslationDatabase() {
    // Pool entry 0 is the empty text. StoreText hands out 0 for an empty text and ReleaseText
    // never frees it, so a slot holding 0 reads as empty.
    pool_.emplace_back();
}

void TTranslationDatabase::SetLanguage(int language) {
    // A language outside 0 to languagecount - 1 falls back to 0, the German slot.
    language_ = language >= 0 && language < languagecount ? language : 0;
}

std::int32_t TTranslationDatabase::StoreText(std::u16string_view text) {
    if (text.empty()) return 0;
    // Freed pool entries are reused, last freed first, before the pool grows.
    if (!free_.empty()) {
        const std::int32_t i = free_.back();
        free_.pop_back();
        pool_[std::size_t(i)] = text;
        return i;
    }
    pool_.emplace_back(text);
    return std::int32_t(pool_.size() - 1);
}

void TTranslationDatabase::ReleaseText(std::int32_t index) {
    if (index == 0) return;
    // The entry is emptied and its memory given back at once, while its index waits in free_ for
    // StoreText.
    pool_[std::size_t(index)].clear();
    pool_[std::size_t(index)].shrink_to_fit();
    free_.push_back(index);
}

std::u16string_view TTranslationDatabase::Slot(std::size_t record, int slot) const {
    // A record or slot out of range reads as an empty view.
    if (record >= records_.count() || slot < 0 || slot >= translateslots) return {};
    return Text(records_[record].slot[slot]);
}

void TTranslationDatabase::Enter(std::size_t record) {
    const std::int32_t key = records_[record].slot[0];
    // A record with an empty German text is not indexed and so can never be found. When the bucket
    // cannot grow, the record is left out of the index as well.
    if (key == 0) return;
    TBucket& bucket = buckets_[BucketOf(Text(key))];
    if (TIndexPair* pair = bucket.Add()) *pair = {key, std::int32_t(record)};
}

void TTranslationDatabase::BuildIndex() {
    // Every bucket is refilled from all records and then sorted by German text, and sorted_ marks
    // the whole bucket as sorted until Enter appends to it again.
    for (auto& b : buckets_)
        b.ClearKeepingBlock();
    for (std::size_t r = 0; r < records_.count(); ++r)
        Enter(r);
    for (std::size_t b = 0; b < buckets_.size(); ++b) {
        TBucket& bucket = buckets_[b];
        if (bucket.count() > 0) {
            // Stable: of two records with the same German text the earlier one is found.
            std::stable_sort(&bucket[0], &bucket[0] + bucket.count(),
                             [this](const TIndexPair& x, const TIndexPair& y) {
                                 return Text(x.key) < Text(y.key);
                             });
        }
        sorted_[b] = bucket.count();
    }
}

std::int64_t TTranslationDatabase::Find(std::u16string_view key) const {
    if (key.empty()) return -1;
    const unsigned b = BucketOf(key);
    const TBucket& bucket = buckets_[b];
    if (bucket.count() == 0) return -1;
    const TIndexPair* first = &bucket[0];
    // The binary search covers only the part sorted by the last BuildIndex. AddRecord appends to a
    // bucket without sorting, and those entries are searched linearly below.
    const TIndexPair* sortedEnd = first + sorted_[b];
    const TIndexPair* hit =
        std::lower_bound(first, sortedEnd, key, [this](const TIndexPair& p, std::u16string_view k) {
            return Text(p.key) < k;
        });
    if (hit != sortedEnd && Text(hit->key) == key) return hit->record;
    // Texts met since the index was sorted, in the order they came.
    for (const TIndexPair* p = sortedEnd; p != first + bucket.count(); ++p)
        if (Text(p->key) == key) return p->record;
    return -1;
}

std::size_t TTranslationDatabase::AddRecord(std::u16string_view german) {
    TTranslateRecord* rec = records_.Add();
    // When records_.Add fails, the returned value is count(), one past the last record, which
    // MergeFrom checks for.
    if (!rec) return records_.count(); // out of memory: nothing added
    const std::int32_t key = StoreText(german);
    records_[records_.count() - 1].slot[0] = key;
    Enter(records_.count() - 1);
    return records_.count() - 1;
}

void TTranslationDatabase::SetSlot(std::size_t record, int slot, std::u16string_view text) {
    if (record >= records_.count() || slot < 0 || slot >= translateslots) return;
    std::int32_t& index = records_[record].slot[slot];
    // Setting the same text again changes nothing and does not mark the table changed.
    if (Text(index) == text) return;
    ReleaseText(index);
    index = StoreText(text);
    // The index pairs hold pool indices of German texts. A new slot-0 text can land at a reused
    // index and in another bucket, so the whole index is rebuilt.
    if (slot == 0) BuildIndex();
    SetChanged();
}

void TTranslationDatabase::DeleteRecord(std::size_t record) {
    if (record >= records_.count()) return;
    for (std::int32_t index : records_[record].slot)
        ReleaseText(index);
    records_.Delete(std::int64_t(record));
    BuildIndex(); // the records behind it moved down one place
    SetChanged();
}

void TTranslationDatabase::Clear() {
    // Only the pool's empty entry 0 is kept. The changed flag is left as it was, and OnChanged is
    // not called.
    records_.Clear();
    for (auto& b : buckets_)
        b.Clear();
    sorted_.fill(0);
    pool_.resize(1);
    free_.clear();
}

void TTranslationDatabase::SetChanged() {
    // OnChanged fires only on the step from unchanged to changed. SaveFile clears the flag, so the
    // next change fires it again.
    const bool was = changed_;
    changed_ = true;
    if (!was && OnChanged) OnChanged();
}

std::u16string TTranslationDatabase::TranslateText(std::u16string_view s) {
    if (s.empty()) return std::u16string(s);
    // Leading and trailing spaces are cut for the lookup and put back around the translation. For
    // "  Hallo " lead is 2, trail is 1 and the key is "Hallo", so the translation gets two spaces
    // before it and one after.
    const std::size_t lead = s.find_first_not_of(u' ');
    if (lead == std::u16string_view::npos) return std::u16string(s); // spaces only
    const std::size_t last = s.find_last_not_of(u' ');
    const std::size_t trail = s.size() - 1 - last;
    const std::u16string_view t = s.substr(lead, last + 1 - lead);
    const std::int64_t r = Find(t);
    // An unknown text becomes a new record holding only its German text, so every untranslated
    // text shown is collected as a record. The caller gets its text unchanged.
    if (r < 0) {
        AddRecord(t);
        SetChanged();
        return std::u16string(s);
    }
    // This is slot language_ of the record; with language 0 it is the German text itself.
    const std::u16string_view slot = Text(records_[std::size_t(r)].slot[language_]);
    const std::size_t a = slot.find_first_not_of(u' ');
    if (a == std::u16string_view::npos) return std::u16string(s); // empty (or blank) slot
    const std::size_t z = slot.find_last_not_of(u' ');
    std::u16string out(lead, u' ');
    out += slot.substr(a, z + 1 - a);
    out.append(trail, u' ');
    return out;
}

std::string TTranslationDatabase::TranslateText(const std::string& s) {
    // The text goes to UTF-16 and back, so invalid UTF-8 returns with U+FFFD in place of the bad
    // bytes.
    if (s.empty()) return s;
    return Utf16ToUtf8(TranslateText(Utf8ToUtf16(s)));
}

// ---- the file ------------------------------------------------------------------------------

namespace {

void PutInt32(std::string& out, std::int32_t v) {
    // The value is written low byte first, the order TReader::Int32 reads back.
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out += char((u >> (8 * i)) & 0xFF);
}

/// Reads the bytes of a little-endian file front to back; every read checks what is left.
class TReader {
public:
    explicit TReader(std::string_view bytes) : b_(bytes) {}
    std::size_t left() const { return b_.size() - pos_; }
    bool Int32(std::int32_t& v) {
        if (left() < 4) return false;
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u |= std::uint32_t(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
        pos_ += 4;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool Units(std::size_t n, std::u16string& out) {
        // Comparing with half the remaining bytes keeps 2 * n from overflowing for a huge length.
        if (n > left() / 2) return false;
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = char16_t(static_cast<unsigned char>(b_[pos_ + 2 * i]) |
                              (static_cast<unsigned char>(b_[pos_ + 2 * i + 1]) << 8));
        pos_ += 2 * n;
        return true;
    }

private:
    std::string_view b_;
    std::size_t pos_ = 0;
};

} // namespace

TTranslateLoad TTranslationDatabase::Parse(std::string_view bytes) {
    TReader in(bytes);
    std::int32_t slots = 0;
    std::int32_t n = 0;
    // A header with records but no slots is refused, because such records take no bytes and the
    // size check below could not stop a huge count.
    if (!in.Int32(slots) || !in.Int32(n) || slots < 0 || n < 0 || (slots == 0 && n > 0))
        return TTranslateLoad::Damaged;
    TTranslateLoad result = TTranslateLoad::Ok;
    std::u16string text;
    std::array<std::u16string, translateslots> record;
    for (std::int32_t r = 0; r < n && result == TTranslateLoad::Ok; ++r) {
        // Every text takes at least its 4-byte length: a count larger than the file is
        // found out before any record is read in vain.
        if (std::size_t(slots) > in.left() / 4) {
            result = TTranslateLoad::Damaged;
            break;
        }
        for (std::int32_t s = 0; s < slots; ++s) {
            std::int32_t len = 0;
            if (!in.Int32(len) || len < 0 || !in.Units(std::size_t(len), text)) {
                result = TTranslateLoad::Damaged;
                break;
            }
            // Slots beyond translateslots are read past and dropped. When the file has fewer
            // slots, the missing ones are stored below as 0, the empty text.
            if (s < translateslots) record[std::size_t(s)] = text;
        }
        if (result != TTranslateLoad::Ok) break; // the half-read record is dropped
        // Records are appended to those already held. When records_.Add fails, reading stops and
        // the result is still Ok.
        TTranslateRecord* rec = records_.Add();
        if (!rec) break;
        TTranslateRecord& stored = records_[records_.count() - 1];
        for (int s = 0; s < translateslots; ++s) {
            stored.slot[s] = s < slots ? StoreText(record[std::size_t(s)]) : 0;
            record[std::size_t(s)].clear();
        }
    }
    // The index is built even after damage, so the records read before the damage can be found.
    BuildIndex();
    return result;
}

std::string TTranslationDatabase::Serialize() const {
    std::string out;
    // Each record is written with translateslots slots. Each slot is a 32-bit count of UTF-16
    // units followed by the units, low byte first; an empty slot is a count of 0.
    PutInt32(out, translateslots);
    PutInt32(out, std::int32_t(records_.count()));
    for (std::size_t r = 0; r < records_.count(); ++r) {
        for (std::int32_t index : records_[r].slot) {
            const std::u16string_view t = Text(index);
            PutInt32(out, std::int32_t(t.size()));
            for (char16_t u : t) {
                out += char(u & 0xFF);
                out += char(u >> 8);
            }
        }
    }
    return out;
}

TTranslateLoad TTranslationDatabase::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Missing covers both a file that cannot be opened and a read error. Whatever was read is left
    // to Parse to judge.
    if (!in) return TTranslateLoad::Missing;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return TTranslateLoad::Missing;
    return Parse(bytes);
}

bool TTranslationDatabase::SaveFile(const std::string& path) {
    // Only a successful write counts the save and clears the changed flag; after a failure the
    // database stays changed.
    if (WriteFileAtomically(path, Serialize()) != TWriteResult::Ok) return false;
    ++saves_;
    changed_ = false;
    return true;
}

void TTranslationDatabase::MergeFrom(const TTranslationDatabase& other) {
    for (std::size_t r = 0; r < other.count(); ++r) {
        const std::u16string_view german = other.Slot(r, 0);
        // Records of the other database without German text are skipped. A translation overwrites
        // ours only where the other's slot is non-empty, so our own translations survive where it
        // has none, and the merge does not mark the database changed.
        if (german.empty()) continue;
        std::int64_t mine = Find(german);
        if (mine < 0) mine = std::int64_t(AddRecord(german));
        // AddRecord returns count() when it could not add a record.
        if (std::size_t(mine) >= count()) return; // out of memory
        for (int s = 1; s < translateslots; ++s) {
            const std::u16string_view t = other.Slot(r, s);
            if (t.empty()) continue;
            std::int32_t& index = records_[std::size_t(mine)].slot[s];
            ReleaseText(index);
            index = StoreText(t);
        }
    }
    BuildIndex();
}

void InstallTranslationDatabase(TTranslationDatabase* db) {
    if (!db) {
        SetTranslator({});
        return;
    }
    // The translator keeps only the pointer, so db must stay alive until another translator, or
    // null, is installed.
    SetTranslator([db](const std::string& s) { return db->TranslateText(s); });
}
