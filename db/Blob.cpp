/*
 * Moves whole blobs between strings and the database through the client library's segment calls.
 * Reading and writing take the same path: an OpenBlob holds the handle the client fills in, the
 * status is checked as the work goes on, and Close ends it. An exception before that leaves the
 * handle to OpenBlob's destructor, so a half-written blob is cancelled.
 */
#include "db/Blob.h"

#include <algorithm>

#include "db/Status.h"

namespace qx {

namespace {

// An open blob; whatever way the work ends, it is closed (read) or cancelled (a write left unfinished).
class OpenBlob {
public:
    explicit OpenBlob(bool writing) : writing_(writing) {}
    ~OpenBlob() {
        if (!handle_) return;
        ISC_STATUS_ARRAY ignored;
        if (writing_)
            Client().isc_cancel_blob(ignored, &handle_);
        else
            Client().isc_close_blob(ignored, &handle_);
    }
    OpenBlob(const OpenBlob&) = delete;
    OpenBlob& operator=(const OpenBlob&) = delete;

    isc_blob_handle* Handle() { return &handle_; }
    void Close(const std::string& database) {
        ISC_STATUS_ARRAY status;
        Client().isc_close_blob(status, &handle_);
        CheckStatus(status, database);
        // Zeroed only after the check: if that throws, the destructor still sees the handle and
        // tries to release it.
        handle_ = 0;
    }

private:
    bool writing_;
    isc_blob_handle handle_ = 0;
};

}  // namespace

std::string ReadBlob(const BlobPlace& place, ISC_QUAD id) {
    const ClientApi& client = Client();
    ISC_STATUS_ARRAY status;
    OpenBlob blob(false);
    client.isc_open_blob2(status, place.database, place.transaction, blob.Handle(), &id, 0, nullptr);
    CheckStatus(status, place.name);
    std::string bytes;
    char segment[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = client.isc_get_segment(status, blob.Handle(), &got, sizeof segment, segment);
        // isc_segment means the segment is longer than the buffer: the part received counts, and
        // the next call brings the rest.
        if (rc == 0 || status[1] == isc_segment) {
            bytes.append(segment, got);
            continue;
        }
        if (status[1] == isc_segstr_eof) break;
        CheckStatus(status, place.name);
        break;  // a failure without an error code: nothing more to read
    }
    blob.Close(place.name);
    return bytes;
}

ISC_QUAD WriteBlob(const BlobPlace& place, std::string_view bytes) {
    const ClientApi& client = Client();
    ISC_STATUS_ARRAY status;
    ISC_QUAD id{};
    OpenBlob blob(true);
    client.isc_create_blob2(status, place.database, place.transaction, blob.Handle(), &id, 0, nullptr);
    CheckStatus(status, place.name);
    // A piece's length must fit an unsigned short: 70000 bytes go as 32767, 32767 and 4466. Empty
    // `bytes` skip the loop and leave an empty blob.
    for (size_t offset = 0; offset < bytes.size(); offset += 32767) {
        const auto length = static_cast<unsigned short>(std::min<size_t>(32767, bytes.size() - offset));
        client.isc_put_segment(status, blob.Handle(), length, bytes.data() + offset);
        CheckStatus(status, place.name);
    }
    blob.Close(place.name);
    return id;
}

}  // namespace qx
