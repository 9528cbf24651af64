/*
 * Writes a phrase list as a .NET binary serialization message and reads such a message back.
 * WriteMessage lays the objects down in a fixed order with ids computed ahead: root list, item
 * array, records, byte lists, byte arrays. Reading takes two passes: Parser turns the bytes into
 * objects keyed by id and leaves references unresolved, then GraphReader walks from the root id,
 * checks the shape of each object it reaches and builds the list. Both passes report through
 * Parser::Fail, which keeps the first failure, so the caller gets one message and offset.
 */
#include "platform/nrbf.h"

// Contents: record and type numbers; writer; reader (record parser, then graph check).

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace wordvane::platform {

namespace {

// --- Record and type numbers ---

enum RecordType : uint8_t {
    kSerializedStreamHeader = 0,
    kClassWithId = 1,
    kSystemClassWithMembersAndTypes = 4,
    kClassWithMembersAndTypes = 5,
    kBinaryArray = 7,
    kMemberReference = 9,
    kObjectNull = 10,
    kMessageEnd = 11,
    kBinaryLibrary = 12,
    kObjectNullMultiple256 = 13,
    kObjectNullMultiple = 14,
    kArraySinglePrimitive = 15,
    kArraySingleObject = 16,
};

// How a member or array element is stored: a kTypePrimitive value stands in the stream without a
// record type, while the others are read as records. The parser rejects bytes above
// kTypePrimitiveArray, so that entry has to stay the largest.
enum BinaryType : uint8_t {
    kTypePrimitive = 0,
    kTypeString = 1,
    kTypeObject = 2,
    kTypeSystemClass = 3,
    kTypeClass = 4,
    kTypeObjectArray = 5,
    kTypeStringArray = 6,
    kTypePrimitiveArray = 7,
};

enum PrimitiveType : uint8_t {
    kPrimitiveByte = 2,
    kPrimitiveInt32 = 8,
};

// Ids the writer hands out; the records follow from kItemsArrayId + 1. The reader does not rely on
// these numbers but starts from the root id in the header.
constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;
constexpr int32_t kItemsArrayId = 3;

// Used in the library record and again inside the root list's type name, so the two spellings stay
// identical.
std::string LibraryFullName()
{
    return std::string(kNrbfLibraryName) + ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
}

std::string RootListTypeName()
{
    return "System.Collections.Generic.List`1[[" + std::string(kNrbfRecordTypeName) + ", " + LibraryFullName()
        + "]]";
}

const std::string kByteListTypeName
    = "System.Collections.Generic.List`1[[System.Byte, mscorlib, Version=4.0.0.0, "
      "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";

// --- Writer ---

// Appends bytes and tracks the backing-array size an in-memory stream would have after the same writes.
class StreamWriter {
public:
    // Capacity grows to the largest of the needed size, 256 and twice the old capacity, so the way
    // writes are split affects it. With 256 bytes held in a capacity of 256, one write of 300
    // bytes gives 556, while the same bytes written singly give 512 and then 1024. Merging or
    // splitting writes therefore changes the length of the padded buffer, though not the message.
    void Write(const uint8_t* data, size_t size)
    {
        size_t needed = bytes_.size() + size;
        if (needed > capacity_) {
            capacity_ = std::max({needed, size_t {256}, capacity_ * 2});
        }
        bytes_.insert(bytes_.end(), data, data + size);
    }
    void Byte(uint8_t value) { Write(&value, 1); }
    void Int32(int32_t value)
    {
        // Little-endian, shifted as unsigned so that negative values are well defined: -1 goes out
        // as FF FF FF FF.
        uint32_t bits = static_cast<uint32_t>(value);
        uint8_t le[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
        Write(le, 4);
    }
    // The length prefix goes out a byte at a time, the text in one write, as the reference writer does.
    void String(std::string_view text)
    {
        uint32_t length = static_cast<uint32_t>(text.size());
        // Seven bits per byte, lowest first, with the high bit set while more follow: a length of
        // 300 goes out as AC 02.
        while (length >= 0x80) {
            Byte(static_cast<uint8_t>(length | 0x80));
            length >>= 7;
        }
        Byte(static_cast<uint8_t>(length));
        Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    void Reference(int32_t id)
    {
        Byte(kMemberReference);
        Int32(id);
    }

    std::vector<uint8_t>& Bytes() { return bytes_; }
    size_t Capacity() const { return capacity_; }

private:
    std::vector<uint8_t> bytes_;
    size_t capacity_ = 0;
};

// Picks the shortest record for the run: one byte for a single null, two for up to 255, five
// beyond that. The count must be positive, because a run of 0 would be written as such and the
// parser rejects it.
void WriteNullRun(StreamWriter& out, int32_t count)
{
    if (count == 1) {
        out.Byte(kObjectNull);
    } else if (count < 256) {
        out.Byte(kObjectNullMultiple256);
        out.Byte(static_cast<uint8_t>(count));
    } else {
        out.Byte(kObjectNullMultiple);
        out.Int32(count);
    }
}

void WriteListMemberNames(StreamWriter& out)
{
    out.Int32(3);
    out.String("_items");
    out.String("_size");
    out.String("_version");
}

// The order has to match the member names and types spelled out with the first record. The two
// lists are written later in the stream, so these references point forward.
void WriteRecordValues(StreamWriter& out, const NrbfPhraseRecord& record, int32_t learnId, int32_t listenId)
{
    out.Int32(record.questionIter);
    out.Int32(record.answerIter);
    out.Reference(learnId);
    out.Reference(listenId);
    out.Byte(record.state);
    out.Int32(record.btime);
}

// Builds the whole message in one pass. References go out before the objects they name, so ids
// come from arithmetic on the record count instead of from the order of writing. With two records,
// the root is 1, the item array 3, the records 4 and 5, the byte lists 6 to 9, and the byte arrays
// start at 10.
StreamWriter WriteMessage(const NrbfPhraseList& list)
{
    StreamWriter out;
    const int32_t count = list.Count();
    const int32_t capacity = list.Capacity();

    // Header: root object 1, no header object, format 1.0.
    out.Byte(kSerializedStreamHeader);
    out.Int32(kRootId);
    out.Int32(-1);
    out.Int32(1);
    out.Int32(0);

    out.Byte(kBinaryLibrary);
    out.Int32(kLibraryId);
    out.String(LibraryFullName());

    // The root list.
    out.Byte(kSystemClassWithMembersAndTypes);
    out.Int32(kRootId);
    out.String(RootListTypeName());
    WriteListMemberNames(out);
    // The types of all three members come first, then the extra information each needs, in the
    // same order: array type name and library for _items, Int32 for each of the two counters.
    out.Byte(kTypeClass);
    out.Byte(kTypePrimitive);
    out.Byte(kTypePrimitive);
    out.String(std::string(kNrbfRecordTypeName) + "[]");
    out.Int32(kLibraryId);
    out.Byte(kPrimitiveInt32);
    out.Byte(kPrimitiveInt32);
    out.Reference(kItemsArrayId);
    out.Int32(count);
    out.Int32(list.Version());

    // Its item array: a reference per record, then one run of nulls for the free slots.
    out.Byte(kBinaryArray);
    out.Int32(kItemsArrayId);
    // Array kind 0 and rank 1: a plain one-dimensional array, the only shape that BinaryArray
    // accepts when reading.
    out.Byte(0);
    out.Int32(1);
    out.Int32(capacity);
    out.Byte(kTypeClass);
    out.String(kNrbfRecordTypeName);
    out.Int32(kLibraryId);
    const int32_t firstRecordId = kItemsArrayId + 1;
    for (int32_t i = 0; i < count; ++i) {
        out.Reference(firstRecordId + i);
    }
    if (capacity > count) {
        WriteNullRun(out, capacity - count);
    }

    // The records; the first carries the class layout, the others point back at it.
    const int32_t firstByteListId = firstRecordId + count;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t recordId = firstRecordId + i;
        if (i == 0) {
            out.Byte(kClassWithMembersAndTypes);
            out.Int32(recordId);
            out.String(kNrbfRecordTypeName);
            out.Int32(6);
            for (const char* name : {"questionIter", "answerIter", "learn", "listen", "state", "btime"}) {
                out.String(name);
            }
            for (uint8_t type : {kTypePrimitive, kTypePrimitive, kTypeSystemClass, kTypeSystemClass,
                     kTypePrimitive, kTypePrimitive}) {
                out.Byte(type);
            }
            out.Byte(kPrimitiveInt32);
            out.Byte(kPrimitiveInt32);
            out.String(kByteListTypeName);
            out.String(kByteListTypeName);
            out.Byte(kPrimitiveByte);
            out.Byte(kPrimitiveInt32);
            // The library id closes the layout of a class that comes from a library. The list
            // types use the system class record, which has no such field.
            out.Int32(kLibraryId);
        } else {
            out.Byte(kClassWithId);
            out.Int32(recordId);
            out.Int32(firstRecordId);
        }
        // Record i owns two neighbouring byte lists: with two records and lists from 6, record 1
        // refers to 8 for learn and 9 for listen. The loop over the byte lists below relies on the
        // same numbering.
        WriteRecordValues(out, list[i], firstByteListId + 2 * i, firstByteListId + 2 * i + 1);
    }

    // The byte lists. Arrays get their ids as their lists are written; every list without storage
    // shares the runtime's one empty array. Looking up an object already written spends an id unless
    // it is the object looked up just before: returning to the shared empty array after another array
    // therefore skips one id, and every later array is numbered one higher.
    std::vector<const DotNetList<uint8_t>*> arraysToWrite;
    std::vector<int32_t> arrayIds;
    int32_t nextId = firstByteListId + 2 * count;
    int32_t emptyArrayId = 0;
    int32_t previousArrayId = 0;
    for (int32_t i = 0; i < 2 * count; ++i) {
        const NrbfPhraseRecord& record = list[i / 2];
        const DotNetList<uint8_t>& bytes = (i % 2 == 0) ? record.learn : record.listen;
        const int32_t listId = firstByteListId + i;
        int32_t arrayId = 0;
        // Say the lists are empty, filled, empty, empty and ids start at 10. The first gets array
        // 10 and the second 11. The third returns to 10 after 11, so 12 is skipped; the fourth
        // follows the same array and skips nothing, leaving 13 as the next id.
        if (bytes.Capacity() == 0 && emptyArrayId != 0) {
            arrayId = emptyArrayId;
            if (previousArrayId != emptyArrayId) {
                ++nextId;
            }
        } else {
            arrayId = nextId++;
            // Capacity decides, not count: a list with storage but no items still gets an array of
            // its own.
            if (bytes.Capacity() == 0) {
                emptyArrayId = arrayId;
            }
            // The two vectors run in parallel, and the shared empty array enters them once, at its
            // first use.
            arraysToWrite.push_back(&bytes);
            arrayIds.push_back(arrayId);
        }
        // The first byte list needs a layout of its own, since the root list's describes an item
        // array of records. The later byte lists refer to this one.
        if (i == 0) {
            out.Byte(kSystemClassWithMembersAndTypes);
            out.Int32(listId);
            out.String(kByteListTypeName);
            WriteListMemberNames(out);
            out.Byte(kTypePrimitiveArray);
            out.Byte(kTypePrimitive);
            out.Byte(kTypePrimitive);
            out.Byte(kPrimitiveByte);
            out.Byte(kPrimitiveInt32);
            out.Byte(kPrimitiveInt32);
        } else {
            out.Byte(kClassWithId);
            out.Int32(listId);
            out.Int32(firstByteListId);
        }
        out.Reference(arrayId);
        out.Int32(bytes.Count());
        out.Int32(bytes.Version());
        previousArrayId = arrayId;
    }

    for (size_t i = 0; i < arraysToWrite.size(); ++i) {
        const DotNetList<uint8_t>& bytes = *arraysToWrite[i];
        out.Byte(kArraySinglePrimitive);
        out.Int32(arrayIds[i]);
        out.Int32(bytes.Capacity());
        out.Byte(kPrimitiveByte);
        // The whole backing array, as the runtime writes it. Our lists clear the slots they free, so
        // past the count this is zeros; a list read from the store keeps whatever it was read with.
        const std::vector<uint8_t>& payload = bytes.Slots();
        if (!payload.empty()) {
            out.Write(payload.data(), payload.size());
        }
    }

    out.Byte(kMessageEnd);
    return out;
}

// --- Reader: record parser ---

struct MemberType {
    uint8_t binaryType = 0;
    // Filled for kTypePrimitive and kTypePrimitiveArray; stays 0 for the other types.
    uint8_t primitiveType = 0;
};

struct ClassLayout {
    // In stream order. Names are not kept, so later checks go by position and type.
    std::vector<MemberType> members;
};

struct Value {
    enum class Kind : uint8_t { Null, Primitive, Reference };
    Kind kind = Kind::Null;
    // An Int32 with its sign, or the plain bits of another primitive type.
    int64_t number = 0;
    // May name an object that is defined later in the stream, or nowhere; GraphReader finds out.
    int32_t id = 0;
};

struct Object {
    enum class Kind : uint8_t { Class, ObjectArray, PrimitiveArray };
    Kind kind = Kind::Class;
    // Shared between objects of the same class; null for arrays.
    std::shared_ptr<const ClassLayout> layout;
    // The members of a class or the slots of an object array. A primitive array leaves this empty
    // and keeps its bytes in raw.
    std::vector<Value> values;
    uint8_t primitiveType = 0;
    std::vector<uint8_t> raw;
    // Where its record starts, for messages about the graph.
    size_t offset = 0;
};

// Size in bytes of a fixed-size primitive; 0 for the ones this graph can never hold in a fixed size.
size_t PrimitiveSize(uint8_t type)
{
    // The 0 doubles as a validity check: callers reject a type without a size, because the parser
    // could not tell where its value ends.
    switch (type) {
    case 1: // Boolean
    case 2: // Byte
    case 10: // SByte
        return 1;
    case 7: // Int16
    case 14: // UInt16
        return 2;
    case 8: // Int32
    case 11: // Single
    case 15: // UInt32
        return 4;
    case 6: // Double
    case 9: // Int64
    case 12: // TimeSpan
    case 13: // DateTime
    case 16: // UInt64
        return 8;
    default:
        return 0;
    }
}

// Object-array slots, over the whole stream, that the input need not back with bytes of their own:
// null runs cover the free slots of a list's capacity in a few bytes. Room for one list of the largest
// capacity; more needs input bytes to justify it.
constexpr size_t kMaxUnbackedSlots = kNrbfMaxCapacity;

// Inline objects nest members in members; real streams are at most a few levels deep.
constexpr int kMaxDepth = 8;

// Makes one pass over the input and stores each object under its id. The methods that read return
// false only once a failure has been recorded, so callers can simply pass the false on. The input
// is not copied as a whole and must stay alive while Parse runs; the objects own what they keep.
class Parser {
public:
    Parser(const uint8_t* data, size_t size)
        : data_(data)
        , end_(size)
    {
    }

    bool Parse()
    {
        uint8_t type = 0;
        int32_t headerId = 0;
        int32_t major = 0;
        int32_t minor = 0;
        if (!U8(type)) {
            return false;
        }
        if (type != kSerializedStreamHeader) {
            return Fail("no stream header", 0);
        }
        if (!I32(rootId_) || !I32(headerId) || !I32(major) || !I32(minor)) {
            return false;
        }
        if (major != 1 || minor != 0) {
            // Offset 9 is where the major version starts, after the record type byte and two
            // four-byte ids.
            return Fail("format version " + std::to_string(major) + "." + std::to_string(minor), 9);
        }
        // Every record consumes at least one byte, so this ends with the input at the latest.
        while (true) {
            const size_t start = pos_;
            if (!U8(type)) {
                return false;
            }
            // Bytes after the end record are not looked at, so a message with the zero padding of
            // NrbfWritePhraseListBuffer reads the same as one without.
            if (type == kMessageEnd) {
                return true;
            }
            if (type == kBinaryLibrary) {
                if (!Library()) {
                    return false;
                }
                continue;
            }
            int32_t id = 0;
            // The id is not needed here, as the object has been registered by then. A null or a
            // reference standing alone at this level ends up in ObjectRecord's default case and
            // fails.
            if (!ObjectRecord(type, start, 0, id)) {
                return false;
            }
        }
    }

    int32_t RootId() const { return rootId_; }

    // Null when no object has this id. The pointers stay valid for the parser's lifetime, because
    // nothing is added after Parse and the map does not move its elements.
    const Object* Find(int32_t id) const
    {
        auto found = objects_.find(id);
        return found == objects_.end() ? nullptr : &found->second;
    }

    // The first failure wins: callers that fail because a callee failed keep its message.
    bool Fail(const std::string& what, size_t at)
    {
        // An empty text means that nothing has failed yet, so a message passed in must not be
        // empty.
        if (error_.what.empty()) {
            error_ = {what, at};
        }
        return false;
    }
    bool Fail(const std::string& what) { return Fail(what, pos_); }
    const NrbfError& Error() const { return error_; }

private:
    // Every advance of pos_ is checked against this first, so pos_ stays at or below end_ and the
    // subtraction cannot wrap.
    size_t Remaining() const { return end_ - pos_; }

    bool U8(uint8_t& value)
    {
        if (Remaining() < 1) {
            return Fail("the message ends early");
        }
        value = data_[pos_++];
        return true;
    }

    bool I32(int32_t& value)
    {
        if (Remaining() < 4) {
            return Fail("the message ends early");
        }
        uint32_t bits = uint32_t(data_[pos_]) | uint32_t(data_[pos_ + 1]) << 8
            | uint32_t(data_[pos_ + 2]) << 16 | uint32_t(data_[pos_ + 3]) << 24;
        pos_ += 4;
        value = static_cast<int32_t>(bits);
        return true;
    }

    // Names are never interpreted, only stepped over.
    bool SkipString()
    {
        const size_t start = pos_;
        uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            uint8_t part = 0;
            if (!U8(part)) {
                return false;
            }
            // Four bytes give 28 bits, so the fifth may add three more, which keeps the length
            // below 2^31. A set continuation bit is also above 0x07, so the loop ends at the fifth
            // byte at the latest and the shift stays in range.
            if (shift == 28 && part > 0x07) {
                return Fail("a string length longer than five bytes", start);
            }
            length |= uint32_t(part & 0x7F) << shift;
            if ((part & 0x80) == 0) {
                break;
            }
        }
        if (length > Remaining()) {
            return Fail("a string of " + std::to_string(length) + " bytes past the end", start);
        }
        pos_ += length;
        return true;
    }

    bool Library()
    {
        const size_t start = pos_;
        int32_t id = 0;
        if (!I32(id)) {
            return false;
        }
        if (id == 0) {
            return Fail("a library without an id", start);
        }
        if (!SkipString()) {
            return false;
        }
        // Fail returns false, so the right side runs, and records an error, only when the id was
        // already there. The same pattern is used throughout the reader.
        return libraries_.insert(id).second || Fail("library id " + std::to_string(id) + " twice", start);
    }

    bool KnownLibrary(int32_t id, size_t at)
    {
        return libraries_.count(id) != 0 || Fail("unknown library " + std::to_string(id), at);
    }

    bool Register(int32_t id, Object object)
    {
        // Taken before the move below: emplace may already have emptied the object when the id
        // turns out to be a duplicate.
        const size_t at = object.offset;
        if (id == 0) {
            return Fail("an object without an id", at);
        }
        return objects_.emplace(id, std::move(object)).second
            || Fail("object id " + std::to_string(id) + " twice", at);
    }

    // Reads the rest of a record whose type byte has been consumed, and sets id to the object's
    // id. start is the offset of that type byte, used in messages. Depth is 0 at the top level and
    // grows by one for an object written in place, so levels 0 to 8 pass and the ninth nesting
    // fails before the recursion goes further.
    bool ObjectRecord(uint8_t type, size_t start, int depth, int32_t& id)
    {
        if (depth > kMaxDepth) {
            return Fail("objects nested too deep", start);
        }
        switch (type) {
        case kClassWithId:
            return ClassWithId(start, depth, id);
        case kSystemClassWithMembersAndTypes:
            return ClassWithMembersAndTypes(false, start, depth, id);
        case kClassWithMembersAndTypes:
            return ClassWithMembersAndTypes(true, start, depth, id);
        case kBinaryArray:
            return BinaryArray(start, depth, id);
        case kArraySinglePrimitive:
            return ArraySinglePrimitive(start, id);
        case kArraySingleObject:
            return ArraySingleObject(start, depth, id);
        default:
            return Fail("record type " + std::to_string(type) + " where an object was expected", start);
        }
    }

    bool ClassWithId(size_t start, int depth, int32_t& id)
    {
        int32_t metadataId = 0;
        if (!I32(id) || !I32(metadataId)) {
            return false;
        }
        // Only records that spell out their members enter layouts_, so metadataId must name such a
        // record, already met in the stream. An object that itself borrowed its layout cannot
        // serve as the source.
        auto found = layouts_.find(metadataId);
        if (found == layouts_.end()) {
            return Fail("object " + std::to_string(id) + " reuses the layout of unknown object "
                    + std::to_string(metadataId),
                start);
        }
        // The layout is passed as a reference into layouts_ while nested records may add to that
        // map. unordered_map keeps references to its elements valid through insertions; a
        // container that moves its elements would break this.
        return ClassValues(found->second, start, depth, id);
    }

    bool ClassWithMembersAndTypes(bool withLibrary, size_t start, int depth, int32_t& id)
    {
        int32_t memberCount = 0;
        if (!I32(id) || !SkipString() || !I32(memberCount)) {
            return false;
        }
        // Each member needs at least one byte for its name's length, so a count above the
        // remaining bytes cannot be met. Checking here keeps the resize below in proportion to the
        // input.
        if (memberCount < 0 || static_cast<size_t>(memberCount) > Remaining()) {
            return Fail("a class of " + std::to_string(memberCount) + " members", start);
        }
        auto layout = std::make_shared<ClassLayout>();
        layout->members.resize(static_cast<size_t>(memberCount));
        for (int32_t i = 0; i < memberCount; ++i) {
            if (!SkipString()) {
                return false;
            }
        }
        // The stream groups the layout by kind and not by member: all names, then all type bytes,
        // then all additional information. Merging these loops would misread any class with more
        // than one member.
        for (MemberType& member : layout->members) {
            if (!U8(member.binaryType)) {
                return false;
            }
            if (member.binaryType > kTypePrimitiveArray) {
                return Fail("member type " + std::to_string(member.binaryType), pos_ - 1);
            }
        }
        for (MemberType& member : layout->members) {
            if (!AdditionalTypeInfo(member)) {
                return false;
            }
        }
        if (withLibrary) {
            int32_t libraryId = 0;
            if (!I32(libraryId) || !KnownLibrary(libraryId, pos_ - 4)) {
                return false;
            }
        }
        if (layouts_.count(id) != 0) {
            return Fail("object id " + std::to_string(id) + " twice", start);
        }
        // Entered before the values are read, so that an object nested in this one can already
        // reuse the layout.
        layouts_.emplace(id, layout);
        return ClassValues(layout, start, depth, id);
    }

    // Consumes the extra fields that follow a type byte: a primitive type, a class name, or a
    // class name with a library id. The remaining types have none. The next field starts right
    // behind, so reading too much or too little here would shift the rest of the message.
    bool AdditionalTypeInfo(MemberType& member)
    {
        switch (member.binaryType) {
        case kTypePrimitive:
        case kTypePrimitiveArray:
            if (!U8(member.primitiveType)) {
                return false;
            }
            return PrimitiveSize(member.primitiveType) != 0
                || Fail("primitive type " + std::to_string(member.primitiveType), pos_ - 1);
        case kTypeSystemClass:
            return SkipString();
        case kTypeClass: {
            int32_t libraryId = 0;
            return SkipString() && I32(libraryId) && KnownLibrary(libraryId, pos_ - 4);
        }
        default:
            return true;
        }
    }

    bool ClassValues(const std::shared_ptr<const ClassLayout>& layout, size_t start, int depth, int32_t id)
    {
        Object object;
        object.kind = Object::Kind::Class;
        object.layout = layout;
        object.offset = start;
        object.values.resize(layout->members.size());
        for (size_t i = 0; i < layout->members.size(); ++i) {
            const MemberType& member = layout->members[i];
            // A primitive member is just its bytes, with no record type in front, so the layout
            // alone says how many to take. The others begin with a record type.
            bool ok = member.binaryType == kTypePrimitive ? Primitive(member.primitiveType, object.values[i])
                                                          : ReferenceValue(depth, object.values[i]);
            if (!ok) {
                return false;
            }
        }
        // Registered after its members, so an object nested in place is in the map before the one
        // that holds it.
        return Register(id, std::move(object));
    }

    bool Primitive(uint8_t type, Value& value)
    {
        size_t size = PrimitiveSize(type);
        if (size == 0) {
            return Fail("primitive type " + std::to_string(type));
        }
        if (Remaining() < size) {
            return Fail("the message ends early");
        }
        uint64_t bits = 0;
        for (size_t i = 0; i < size; ++i) {
            bits |= uint64_t(data_[pos_ + i]) << (8 * i);
        }
        pos_ += size;
        value.kind = Value::Kind::Primitive;
        // Int32 passes through int32_t to keep its sign: FF FF FF FF becomes -1, not 4294967295. A
        // byte of FF stays 255.
        value.number
            = type == kPrimitiveInt32 ? int64_t(static_cast<int32_t>(bits)) : static_cast<int64_t>(bits);
        return true;
    }

    // A member of reference type: a reference, a null, or an object written in place.
    bool ReferenceValue(int depth, Value& value)
    {
        // Library records may stand before the value, so they are taken in and reading continues.
        // Runs of nulls are not accepted for a member; they occur in arrays only.
        while (true) {
            const size_t start = pos_;
            uint8_t type = 0;
            if (!U8(type)) {
                return false;
            }
            if (type == kBinaryLibrary) {
                if (!Library()) {
                    return false;
                }
                continue;
            }
            if (type == kMemberReference) {
                value.kind = Value::Kind::Reference;
                return I32(value.id);
            }
            if (type == kObjectNull) {
                value.kind = Value::Kind::Null;
                return true;
            }
            value.kind = Value::Kind::Reference;
            // An object written in place ends up as a reference to its own id, so GraphReader
            // treats it like one stored elsewhere in the stream.
            return ObjectRecord(type, start, depth + 1, value.id);
        }
    }

    bool ObjectElements(int32_t length, size_t start, int depth, Object& object)
    {
        // All object arrays together get one slot per input byte plus a modest allowance, so a few
        // bytes cannot ask for gigabytes of empty slots.
        if (length < 0 || length > kNrbfMaxCapacity || static_cast<size_t>(length) > slotBudget_) {
            return Fail("an object array of " + std::to_string(length) + " slots", start);
        }
        // Charged before the slots are allocated and never given back, so many small arrays cannot
        // use the allowance more than one large array could. The sign check above comes first
        // because a negative length would turn into a huge size_t.
        slotBudget_ -= static_cast<size_t>(length);
        object.kind = Object::Kind::ObjectArray;
        object.values.resize(static_cast<size_t>(length));
        size_t slot = 0;
        // One record can fill several slots, so the loop counts slots and not records. In an array
        // of 8, three references and a run of 5 nulls fill slots 0 to 2 and 3 to 7 with four
        // records.
        while (slot < object.values.size()) {
            const size_t at = pos_;
            uint8_t type = 0;
            if (!U8(type)) {
                return false;
            }
            size_t nulls = 0;
            if (type == kObjectNullMultiple256) {
                uint8_t run = 0;
                if (!U8(run)) {
                    return false;
                }
                nulls = run;
            } else if (type == kObjectNullMultiple) {
                int32_t run = 0;
                if (!I32(run)) {
                    return false;
                }
                if (run < 0) {
                    return Fail("a negative run of nulls", at);
                }
                nulls = static_cast<size_t>(run);
            } else if (type == kObjectNull) {
                nulls = 1;
            } else if (type == kBinaryLibrary) {
                if (!Library()) {
                    return false;
                }
                continue;
            } else if (type == kMemberReference) {
                Value& value = object.values[slot++];
                value.kind = Value::Kind::Reference;
                if (!I32(value.id)) {
                    return false;
                }
                continue;
            } else {
                Value& value = object.values[slot++];
                value.kind = Value::Kind::Reference;
                if (!ObjectRecord(type, at, depth + 1, value.id)) {
                    return false;
                }
                continue;
            }
            // A zero run would make no progress; a run past the end is not an array of this length.
            if (nulls == 0 || nulls > object.values.size() - slot) {
                return Fail("a run of " + std::to_string(nulls) + " nulls where "
                        + std::to_string(object.values.size() - slot) + " slots are left",
                    at);
            }
            slot += nulls; // the slots are null already
        }
        return true;
    }

    // Takes the elements as one block of bytes, in stream order and without decoding them. The
    // copy lets the object outlive the input.
    bool PrimitiveElements(int32_t length, uint8_t type, size_t start, Object& object)
    {
        size_t size = PrimitiveSize(type);
        if (size == 0) {
            return Fail("an array of primitive type " + std::to_string(type), start);
        }
        if (length < 0 || length > kNrbfMaxCapacity) {
            return Fail("an array of " + std::to_string(length) + " values", start);
        }
        // Dividing avoids a product that could overflow, and rounds down: with 10 bytes left, at
        // most two four-byte values fit.
        if (static_cast<size_t>(length) > Remaining() / size) {
            return Fail("an array of " + std::to_string(length) + " values past the end", start);
        }
        size_t bytes = static_cast<size_t>(length) * size;
        object.kind = Object::Kind::PrimitiveArray;
        object.primitiveType = type;
        object.raw.assign(data_ + pos_, data_ + pos_ + bytes);
        pos_ += bytes;
        return true;
    }

    bool BinaryArray(size_t start, int depth, int32_t& id)
    {
        uint8_t arrayType = 0;
        int32_t rank = 0;
        int32_t length = 0;
        MemberType element;
        if (!I32(id) || !U8(arrayType) || !I32(rank)) {
            return false;
        }
        // Only single-dimension arrays starting at 0 occur in this graph.
        if (arrayType != 0 || rank != 1) {
            return Fail(
                "an array of kind " + std::to_string(arrayType) + " and rank " + std::to_string(rank), start);
        }
        if (!I32(length) || !U8(element.binaryType)) {
            return false;
        }
        if (element.binaryType > kTypePrimitiveArray) {
            return Fail("element type " + std::to_string(element.binaryType), pos_ - 1);
        }
        if (!AdditionalTypeInfo(element)) {
            return false;
        }
        Object object;
        object.offset = start;
        // The element type only decides whether the elements are bare values or records. Whether
        // the objects in the slots are of the right kind is settled later by GraphReader.
        bool ok = element.binaryType == kTypePrimitive
            ? PrimitiveElements(length, element.primitiveType, start, object)
            : ObjectElements(length, start, depth, object);
        return ok && Register(id, std::move(object));
    }

    bool ArraySinglePrimitive(size_t start, int32_t& id)
    {
        int32_t length = 0;
        uint8_t type = 0;
        Object object;
        object.offset = start;
        // The operands run from left to right and stop at the first failure, so their order is the
        // order of the fields in the stream.
        return I32(id) && I32(length) && U8(type) && PrimitiveElements(length, type, start, object)
            && Register(id, std::move(object));
    }

    bool ArraySingleObject(size_t start, int depth, int32_t& id)
    {
        int32_t length = 0;
        Object object;
        object.offset = start;
        return I32(id) && I32(length) && ObjectElements(length, start, depth, object)
            && Register(id, std::move(object));
    }

    const uint8_t* data_;
    size_t end_;
    size_t pos_ = 0;
    // Computed from end_, which has to stay declared above it, since members are initialised in
    // order of declaration.
    size_t slotBudget_ = end_ + kMaxUnbackedSlots;
    int32_t rootId_ = 0;
    NrbfError error_;
    std::unordered_set<int32_t> libraries_;
    std::unordered_map<int32_t, std::shared_ptr<const ClassLayout>> layouts_;
    std::unordered_map<int32_t, Object> objects_;
};

// --- Reader: graph check ---

bool IsInt32(const MemberType& member)
{
    return member.binaryType == kTypePrimitive && member.primitiveType == kPrimitiveInt32;
}

// A coarse check of the declared type: it lets through object, class and array types. What the
// reference really leads to is checked once it has been followed.
bool IsReferenceType(const MemberType& member)
{
    return member.binaryType != kTypePrimitive && member.binaryType != kTypeString
        && member.binaryType != kTypeStringArray;
}

// Failures name the object, at the offset of its record, or of the record that refers to a missing one.
class GraphReader {
public:
    // Keeps only a reference: the objects and the recorded error belong to the parser, which must
    // outlive this reader. It should run after a successful Parse, when forward references can be
    // found.
    explicit GraphReader(Parser& parser)
        : parser_(parser)
    {
    }

    std::optional<NrbfPhraseList> RootList()
    {
        ListShape shape;
        // No record refers to the root, so a missing root is reported at offset 0, where the
        // header that names it begins.
        if (!List(parser_.RootId(), "the record list", 0, shape)) {
            return std::nullopt;
        }
        if (shape.items->kind != Object::Kind::ObjectArray) {
            Fail("the record list holds no object array", *shape.items);
            return std::nullopt;
        }
        const std::vector<Value>& slots = shape.items->values;
        // One entry per slot, not per item in use, so free capacity reaches FromStored as default
        // records. With 3 items in 4 slots, records has four entries and the last stays untouched.
        std::vector<NrbfPhraseRecord> records(slots.size());
        for (size_t i = 0; i < slots.size(); ++i) {
            // List has already made sure that count is neither negative nor above the number of
            // slots.
            bool inUse = i < static_cast<size_t>(shape.count);
            if (!inUse) {
                // The writer puts only nulls in free slots, so an object found here would be lost
                // when the list is saved again.
                if (slots[i].kind != Value::Kind::Null) {
                    Fail("free slot " + std::to_string(i) + " of the record list is not null", *shape.items);
                    return std::nullopt;
                }
                continue;
            }
            // Records are held by value, so there is no way to represent a null among the items in
            // use.
            if (slots[i].kind != Value::Kind::Reference) {
                Fail("slot " + std::to_string(i) + " of the record list is null", *shape.items);
                return std::nullopt;
            }
            if (!Record(slots[i].id, i, shape.items->offset, records[i])) {
                return std::nullopt;
            }
        }
        return NrbfPhraseList::FromStored(std::move(records), shape.count, shape.version);
    }

private:
    struct ListShape {
        // Points into the parser's objects; not owned.
        const Object* items = nullptr;
        int32_t count = 0;
        int32_t version = 0;
    };

    bool Fail(const std::string& what, const Object& object) { return parser_.Fail(what, object.offset); }
    bool Missing(const std::string& what, int32_t id, size_t from)
    {
        return parser_.Fail(what + " is missing object " + std::to_string(id), from);
    }

    // Each object may be used once, except arrays without elements (the runtime shares its empty array).
    bool Claim(int32_t id, const Object& object, const std::string& what)
    {
        // The result holds its lists by value, so an object used twice would silently become two.
        // If records 0 and 1 both name byte list 8, the second claim fails. Two lists that name
        // the same array pass if it has no elements, which matches the shared empty array in
        // WriteMessage. As used ids stay claimed, the graph cannot loop back to an earlier object
        // either.
        bool isEmptyArray = object.kind != Object::Kind::Class && object.values.empty() && object.raw.empty();
        return claimed_.insert(id).second || isEmptyArray
            || Fail(what + " shares object " + std::to_string(id) + " with another", object);
    }

    const Object* Class(int32_t id, size_t memberCount, const std::string& what, size_t from)
    {
        const Object* object = parser_.Find(id);
        if (object == nullptr) {
            Missing(what, id, from);
            return nullptr;
        }
        // The exact member count is what lets callers index values and layout members without
        // further checks, since ClassValues gives both the same size.
        if (object->kind != Object::Kind::Class || object->values.size() != memberCount) {
            Fail(what + " is not a class of " + std::to_string(memberCount) + " members", *object);
            return nullptr;
        }
        // Claimed only once the shape fits, so a wrong class is reported as such and not as
        // shared.
        return Claim(id, *object, what) ? object : nullptr;
    }

    // A list object: its item array, count and modification counter.
    bool List(int32_t id, const std::string& what, size_t from, ListShape& shape)
    {
        const Object* list = Class(id, 3, what, from);
        if (list == nullptr) {
            return false;
        }
        const std::vector<MemberType>& members = list->layout->members;
        // Only position and type are compared. This is also what makes the narrowing casts below
        // exact, as both numbers were parsed as Int32.
        if (!IsReferenceType(members[0]) || !IsInt32(members[1]) || !IsInt32(members[2])) {
            return Fail(what + " does not have the members of a list", *list);
        }
        if (list->values[0].kind != Value::Kind::Reference) {
            return Fail(what + " has no item array", *list);
        }
        const Object* items = parser_.Find(list->values[0].id);
        if (items == nullptr) {
            return Missing(what, list->values[0].id, list->offset);
        }
        // Reported at the list and not at the class found. With classes ruled out, the length
        // below has just two kinds of array to tell apart.
        if (items->kind == Object::Kind::Class) {
            return Fail(what + " has a class for its item array", *list);
        }
        if (!Claim(list->values[0].id, *items, what)) {
            return false;
        }
        shape.items = items;
        shape.count = static_cast<int32_t>(list->values[1].number);
        shape.version = static_cast<int32_t>(list->values[2].number);
        // raw counts bytes, which equals the number of elements for one-byte types. ByteList goes
        // on to accept only Byte, and RootList only object arrays.
        size_t length = items->kind == Object::Kind::ObjectArray ? items->values.size() : items->raw.size();
        return (shape.count >= 0 && static_cast<size_t>(shape.count) <= length)
            || Fail(what + " counts " + std::to_string(shape.count) + " items in a capacity of "
                    + std::to_string(length),
                *list);
    }

    bool ByteList(const Value& value, const std::string& what, size_t from, DotNetList<uint8_t>& out)
    {
        ListShape shape;
        if (value.kind != Value::Kind::Reference) {
            return parser_.Fail(what + " is null", from);
        }
        if (!List(value.id, what, from, shape)) {
            return false;
        }
        // List accepts any array, so an object array or one of wider primitives is turned away
        // here.
        if (shape.items->kind != Object::Kind::PrimitiveArray
            || shape.items->primitiveType != kPrimitiveByte) {
            return Fail(what + " does not hold bytes", *shape.items);
        }
        // Bytes past the count stay as read, so the list writes back exactly as it came.
        out = DotNetList<uint8_t>::FromStored(shape.items->raw, shape.count, shape.version);
        return true;
    }

    // Fills one record from a class of six members. from is the offset of the item array, used
    // only when the object is missing. On failure the record may be partly filled, which does no
    // harm because RootList then returns nothing.
    bool Record(int32_t id, size_t slot, size_t from, NrbfPhraseRecord& record)
    {
        const std::string what = "record " + std::to_string(slot);
        const Object* object = Class(id, 6, what, from);
        if (object == nullptr) {
            return false;
        }
        const std::vector<MemberType>& members = object->layout->members;
        const std::vector<Value>& values = object->values;
        // Positions 0, 1 and 5 must be Int32, 2 and 3 reference types and 4 a Byte, the same order
        // that WriteRecordValues uses. After this the casts below lose nothing.
        if (!IsInt32(members[0]) || !IsInt32(members[1]) || !IsReferenceType(members[2])
            || !IsReferenceType(members[3]) || members[4].binaryType != kTypePrimitive
            || members[4].primitiveType != kPrimitiveByte || !IsInt32(members[5])) {
            return Fail(what + " does not have the members of a phrase record", *object);
        }
        record.questionIter = static_cast<int32_t>(values[0].number);
        record.answerIter = static_cast<int32_t>(values[1].number);
        record.state = static_cast<uint8_t>(values[4].number);
        record.btime = static_cast<int32_t>(values[5].number);
        // The learn list is read first; if it fails, the listen list is not looked at.
        return ByteList(values[2], what + "'s reading history", object->offset, record.learn)
            && ByteList(values[3], what + "'s listening history", object->offset, record.listen);
    }

    Parser& parser_;
    // Ids used anywhere in the graph, the root included, so a record cannot refer back to the root
    // list.
    std::unordered_set<int32_t> claimed_;
};

} // namespace

std::vector<uint8_t> NrbfWritePhraseList(const NrbfPhraseList& list)
{
    // Bytes returns a reference into the temporary writer, so without the move the whole message
    // would be copied.
    return std::move(WriteMessage(list).Bytes());
}

// Returns the message as the full backing array of an in-memory stream: the message bytes, then
// zeros up to the tracked capacity.
std::vector<uint8_t> NrbfWritePhraseListBuffer(const NrbfPhraseList& list)
{
    StreamWriter out = WriteMessage(list);
    std::vector<uint8_t> buffer = std::move(out.Bytes());
    // The capacity is a separate number, unaffected by moving the bytes out, and never below their
    // size, so the resize adds zeros and cuts nothing.
    buffer.resize(out.Capacity(), 0);
    return buffer;
}

// Returns nothing on any failure, and error, which may be null, then gets the first failure with
// its offset. A successful read leaves error as it was. Empty but non-null input is handled by the
// parser, which reports that the message ends early.
std::optional<NrbfPhraseList> NrbfReadPhraseList(const uint8_t* bytes, size_t size, NrbfError* error)
{
    if (bytes == nullptr) {
        if (error) {
            *error = {"no bytes", 0};
        }
        return std::nullopt;
    }
    Parser parser(bytes, size);
    std::optional<NrbfPhraseList> list;
    // The graph is checked only after the whole message has been parsed, because the root list
    // refers to objects that come later in the stream.
    if (parser.Parse()) {
        list = GraphReader(parser).RootList();
    }
    if (!list && error) {
        *error = parser.Error();
    }
    return list;
}

} // namespace wordvane::platform
