#pragma once
// The translation database: one record per German text the program shows, each with a slot
// per language, and the lookup that turns a German text into the current language.
//
// translate.dat, little-endian: int32 slots per record S, int32 record count N, then N x S
// texts, each an int32 length L in UTF-16 code units followed by L code units.
// Texts cross this interface as UTF-8; inside they are kept as UTF-16, as in the file.

#include "common/DynaArray.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

constexpr int translateslots = 30; ///< 0 = German, 1-9 the translations, 10-29 reserve
constexpr int languagecount = 10;

/// A record: for each slot the index of its text in the database's text pool (0 = empty).
struct TTranslateRecord {
    std::int32_t slot[translateslots];
};

/// The UTF-16 form of UTF-8 text (invalid bytes become U+FFFD) and back (a lone surrogate
/// becomes U+FFFD).
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

enum class TTranslateLoad {
    Ok,
    Missing, ///< the file could not be read: nothing loaded
    Damaged, ///< the records before the damage were loaded
};

class TTranslationDatabase {
public:
    TTranslationDatabase();
    TTranslationDatabase(const TTranslationDatabase&) = delete;
    TTranslationDatabase& operator=(const TTranslationDatabase&) = delete;

    // ---- the lookup ----------------------------------------------------------------------
    /// `s` in the current language: outer spaces of `s` are kept, the translation's own are
    /// dropped; `s` itself when the slot is empty or the text unknown. An unknown text is
    /// added as a new record with empty translations (and marks the database changed).
    std::string TranslateText(const std::string& s);
    std::u16string TranslateText(std::u16string_view s);
    void SetLanguage(int language); ///< 0-9; anything else counts as 0
    int language() const { return language_; }

    /// The record whose German text is exactly `key`, or -1.
    std::int64_t Find(std::u16string_view key) const;

    // ---- records -------------------------------------------------------------------------
    std::size_t count() const { return records_.count(); }
    std::u16string_view Slot(std::size_t record, int slot) const;
    std::string SlotUtf8(std::size_t record, int slot) const {
        return Utf16ToUtf8(Slot(record, slot));
    }
    /// Writes a slot (a changed German text is looked up under its new text).
    void SetSlot(std::size_t record, int slot, std::u16string_view text);
    /// A new record with German text `german` (not looked for first), entered in the index.
    std::size_t AddRecord(std::u16string_view german);
    void DeleteRecord(std::size_t record);
    void Clear();

    /// Sorts each lookup bucket by key; the records' order stays.
    void BuildIndex();

    // ---- the file ------------------------------------------------------------------------
    /// Appends the records held in `bytes` (the first 30 texts of each, missing slots empty)
    /// and rebuilds the index. A damaged file keeps the records read before the damage.
    TTranslateLoad Parse(std::string_view bytes);
    std::string Serialize() const;
    TTranslateLoad LoadFile(const std::string& path);
    /// Replaces `path` through a temporary file; false when it cannot be written. Success
    /// marks the database unchanged.
    bool SaveFile(const std::string& path);
    /// Takes the non-empty slots of every record of `other`: into the record with the same
    /// German text, or into a new record. Used to lay the user's database over the shipped one.
    void MergeFrom(const TTranslationDatabase& other);

    // ---- gathered saves ------------------------------------------------------------------
    /// True after a new text or an edit since the last save.
    bool changed() const { return changed_; }
    void SetChanged();
    /// Called when the database becomes changed (a host starts its save timer there).
    std::function<void()> OnChanged;
    /// How often SaveFile wrote the file (for tests of the gathered saves).
    std::size_t saves() const { return saves_; }

private:
    struct TIndexPair {
        std::int32_t key;    ///< pool index of the German text
        std::int32_t record; ///< record index
    };
    using TBucket = TDynaArray<TIndexPair>;

    std::u16string_view Text(std::int32_t index) const { return pool_[std::size_t(index)]; }
    std::int32_t StoreText(std::u16string_view text);
    void ReleaseText(std::int32_t index);
    void Enter(std::size_t record);
    static unsigned BucketOf(std::u16string_view key) { return unsigned(key[0]) & 0xFFu; }

    TDynaArray<TTranslateRecord> records_;
    std::array<TBucket, 256> buckets_;
    /// Keys below this position of each bucket are sorted; later ones were added since.
    std::array<std::size_t, 256> sorted_{};
    /// invariant: pool_[0] is empty and never released; freed entries are listed in free_.
    std::vector<std::u16string> pool_;
    std::vector<std::int32_t> free_;
    int language_ = 0;
    bool changed_ = false;
    std::size_t saves_ = 0;
};

/// The database the program's texts pass through (installed as the translator of
/// TranslateText while it is set); null when none is installed.
void InstallTranslationDatabase(TTranslationDatabase* db);
