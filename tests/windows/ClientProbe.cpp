// A Windows program that proves the chain the converter will use before its core compiles for Windows:
// it loads the client library by name at run time, finds its entry points, and in a folder with a
// Cyrillic name creates a database, a table, writes and reads back a row with a DOUBLE, a VARCHAR and
// a BLOB, and drops the database. Run under wine by tests/windows/CMakeLists.txt.
//
//   qx_client_probe [--library NAME] [--interbase6] [--server] [--folder DIR]... [--expect-no-library]
//
// Each round runs in the Windows TEMP folder and in each --folder. --interbase6: the library must lack
// what an InterBase 6 gds32.dll lacks (fb_*, isc_get_client_*), and file names go in the ANSI code
// page, as such a client takes them. --server: through the server in QX_SERVER (host/port) as
// "host/port:C:\...", with ISC_USER and ISC_PASSWORD.
#include <windows.h>

#include <ibase.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Converts in two calls: the first, without a buffer, gives the length, and the second fills the
// string. A character with no exact form in the code page is an error, not a question mark or a
// look-alike, since a silently changed file name or text would spoil the comparison later. For
// UTF-8 the flags must be 0 and the used-default pointer null, or WideCharToMultiByte fails.
std::string Narrow(const std::wstring& wide, UINT codePage) {
    // WideCharToMultiByte refuses a length of 0, so an empty text is answered without it.
    if (wide.empty()) return {};
    BOOL usedDefault = FALSE;
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, utf8 ? nullptr : &usedDefault);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        utf8 ? nullptr : &usedDefault);
    // The input is not empty here, so a length of 0 can only mean that the conversion failed.
    if (n <= 0 || usedDefault) throw std::runtime_error("no form in code page " + std::to_string(codePage));
    return out;
}

std::string Utf8(const std::wstring& wide) { return Narrow(wide, CP_UTF8); }

// The exception unwinds the open handles on its way to wmain, which prints the text and returns 1.
[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// Owns the loaded library. It has to outlive all that calls through the entry points, because
// their code goes when the library is unloaded; wmain declares it before the Client, so it is
// released after it.
class Module {
public:
    // A failed load does not throw: Get() then gives null, and wmain decides, since
    // --expect-no-library wants just that.
    explicit Module(const std::wstring& name) : handle_(LoadLibraryW(name.c_str())) {}
    ~Module() {
        if (handle_) FreeLibrary(handle_);
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    HMODULE Get() const { return handle_; }

private:
    HMODULE handle_;
};

// The entry points, typed by ibase.h's own declarations (stdcall on Windows). ibase.h marks
// isc_interprete deprecated, but InterBase 6 has nothing else.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct Api {
// Makes one pointer for each entry of the list, null until Load fills it. Load includes the same
// list under another definition of this macro, so both work on the same set of names.
#define QX_CLIENT_ENTRY(name, words, client, need, file) decltype(&::name) name = nullptr;
#include "db/ClientEntryPoints.h"
#undef QX_CLIENT_ENTRY
};
#pragma GCC diagnostic pop

// Leaves the entry null when the library lacks the name; callers test such a pointer to learn
// whether an optional call exists.
template <class F>
bool Resolve(HMODULE module, const char* name, F& entry) {
    entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return entry != nullptr;
}

// Goes through the list once, resolves each name and counts by its client word: IB entries when
// missing, FB entries when found and when listed. With --interbase6 no FB entry may be found,
// otherwise all of them must be, so a library of the wrong kind is turned away before the first
// call into it.
Api Load(HMODULE m, bool interbase6) {
    Api a;
    // Every client has the IB entry points; Firebird's have the FB ones as well, InterBase 6's none of them.
    int commonMissing = 0, firebirdFound = 0, firebirdListed = 0;
// Pasting the client word onto QX_COUNT_ picks one of the two macros below. Their argument is the
// Resolve call itself, so each has to use it exactly once.
#define QX_CLIENT_ENTRY(name, words, client, need, file) QX_COUNT_##client(Resolve(m, #name, a.name));
#define QX_COUNT_IB(found) commonMissing += !(found)
#define QX_COUNT_FB(found) (firebirdFound += (found), ++firebirdListed)
#include "db/ClientEntryPoints.h"
#undef QX_CLIENT_ENTRY
#undef QX_COUNT_IB
#undef QX_COUNT_FB
    if (commonMissing > 0) Fail("the library lacks an isc_* entry point every client has");
    if (interbase6 && firebirdFound > 0) Fail("an InterBase 6 client must not have fb_* or isc_get_client_*");
    if (!interbase6 && firebirdFound < firebirdListed) Fail("a Firebird client must have fb_* and isc_get_client_*");
    return a;
}

// Joins the entry points with one status vector that the wrapper classes share. Every call given
// Status() overwrites it, so Check, Message and SqlCode speak of the latest such call and have to
// come before the next.
class Client {
public:
    explicit Client(const Api& api) : api_(api) {}
    const Api* operator->() const { return &api_; }

    // Throws with the client's own text when the last call failed.
    void Check(ISC_STATUS result, const char* what) const {
        // The vector opens with 1 followed by the error code when it reports an error, so a code
        // found there counts as a failure even if the call returned 0.
        if (result == 0 && !(status_[0] == 1 && status_[1] != 0)) return;
        throw std::runtime_error(std::string(what) + ": " + Message());
    }

    std::string Message() const {
        std::string text;
        char line[512];
        // Each call below writes one line and moves this cursor on, until 0 tells that no more is
        // left. The vector itself is not moved, so isc_sqlcode can still read it from the start.
        const ISC_STATUS* cursor = status_;
        if (api_.fb_interpret) {
            while (api_.fb_interpret(line, sizeof line, &cursor) > 0) text += std::string(line) + "; ";
        } else {
            ISC_STATUS* mutableCursor = const_cast<ISC_STATUS*>(cursor);
            while (api_.isc_interprete(line, &mutableCursor) > 0) text += std::string(line) + "; ";
        }
        return text + "sqlcode " + std::to_string(api_.isc_sqlcode(status_));
    }

    ISC_STATUS* Status() { return status_; }
    long SqlCode() const { return api_.isc_sqlcode(status_); }

private:
    Api api_;
    ISC_STATUS_ARRAY status_ = {};
};

// An XSQLDA with room for `count` columns, each with its own buffer and null indicator.
class Sqlda {
public:
    // Rounds the byte size up to whole max_align_t elements, so that the structure lies on a
    // suitable boundary: with elements of 16 bytes, 100 bytes take 7 of them. sqln tells the
    // client how many columns there is room for; the number it finds comes back in sqld.
    explicit Sqlda(short count)
        : storage_((XSQLDA_LENGTH(count) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)) {
        Get()->version = SQLDA_VERSION1;
        Get()->sqln = count;
    }
    XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(storage_.data()); }

    // Buffers by the described types: VARYING takes its two length bytes too.
    void Allocate() {
        // Needs a describe call before it, which fills in sqld and the types, and an sqld no
        // greater than the count given to the constructor.
        XSQLDA* da = Get();
        // Both vectors get their final size before any address is taken, because growing them
        // later would move what sqldata and sqlind point at.
        buffers_.assign(static_cast<size_t>(da->sqld), {});
        nulls_.assign(static_cast<size_t>(da->sqld), 0);
        for (short i = 0; i < da->sqld; ++i) {
            XSQLVAR& v = da->sqlvar[i];
            // The lowest bit of sqltype only says whether NULL is possible; the type itself is the
            // rest.
            const int type = v.sqltype & ~1;
            const size_t size = type == SQL_VARYING ? v.sqllen + sizeof(short) : static_cast<size_t>(v.sqllen);
            // Whole units of 8 bytes with at least one byte to spare: a VARCHAR of 40 bytes needs
            // 42 with its length, and (42 + 8) / 8 gives 6 units, or 48 bytes. Units of int64_t
            // also align the buffers for a DOUBLE.
            buffers_[static_cast<size_t>(i)].assign((size + 8) / 8, 0);
            v.sqldata = reinterpret_cast<char*>(buffers_[static_cast<size_t>(i)].data());
            v.sqlind = &nulls_[static_cast<size_t>(i)];
        }
    }

private:
    std::vector<std::max_align_t> storage_;
    std::vector<std::vector<std::int64_t>> buffers_;
    std::vector<short> nulls_;
};

class Database {
public:
    // The length 0 passed before the name makes the client read it up to its ending zero. When the
    // call fails, Check throws out of the constructor and the destructor does not run.
    Database(Client& c, const std::string& name, const std::string& dpb, bool create) : c_(c) {
        const short dpbLength = static_cast<short>(dpb.size());
        if (create)
            c_.Check(c_->isc_create_database(c_.Status(), 0, name.c_str(), &handle_, dpbLength, dpb.data(), 0),
                     "isc_create_database");
        else
            c_.Check(c_->isc_attach_database(c_.Status(), 0, name.c_str(), &handle_, dpbLength, dpb.data()),
                     "isc_attach_database");
    }
    ~Database() {
        // Drop and Detach leave the handle at zero when they succeed, so a database is not
        // detached a second time here.
        if (handle_) {
            // A vector of its own, because the destructor may run while an error is on its way up
            // and must not overwrite the Client's.
            ISC_STATUS_ARRAY ignored;
            c_->isc_detach_database(ignored, &handle_);
        }
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    isc_db_handle* Handle() { return &handle_; }
    void Drop() { c_.Check(c_->isc_drop_database(c_.Status(), &handle_), "isc_drop_database"); }
    void Detach() { c_.Check(c_->isc_detach_database(c_.Status(), &handle_), "isc_detach_database"); }

private:
    Client& c_;
    isc_db_handle handle_ = 0;
};

// One database's part of isc_start_multiple's array, as the client lays it out.
struct TransactionBlock {
    isc_db_handle* database;
    int tpbLength;
    const char* tpb;
};

class Transaction {
public:
    // Starts a read-write snapshot transaction that waits for locks held by others.
    // isc_start_multiple takes an array of blocks, here with a single one for the single database.
    Transaction(Client& c, Database& db) : c_(c) {
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
        TransactionBlock teb = {db.Handle(), sizeof tpb, tpb};
        c_.Check(c_->isc_start_multiple(c_.Status(), &handle_, 1, &teb), "isc_start_multiple");
    }
    // Rolls back what was not committed. Commit clears the handle, while the retaining calls keep
    // it. A Transaction has to be declared after its Database so that it ends first, as the client
    // refuses to detach with a transaction open.
    ~Transaction() {
        if (handle_) {
            ISC_STATUS_ARRAY ignored;
            c_->isc_rollback_transaction(ignored, &handle_);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    isc_tr_handle* Handle() { return &handle_; }
    void Commit() { c_.Check(c_->isc_commit_transaction(c_.Status(), &handle_), "isc_commit_transaction"); }
    void CommitRetaining() { c_.Check(c_->isc_commit_retaining(c_.Status(), &handle_), "isc_commit_retaining"); }
    void RollbackRetaining() {
        c_.Check(c_->isc_rollback_retaining(c_.Status(), &handle_), "isc_rollback_retaining");
    }

private:
    Client& c_;
    isc_tr_handle handle_ = 0;
};

constexpr unsigned short dialect = 1;  // as the old edition's databases

class Statement {
public:
    // The last argument of the prepare is null, so nothing is described yet: the caller sizes an
    // Sqlda and asks with DescribeBind or Describe. The length 0 again means a text that ends with
    // a zero.
    Statement(Client& c, Database& db, Transaction& tr, const std::string& sql) : c_(c), tr_(tr) {
        c_.Check(c_->isc_dsql_allocate_statement(c_.Status(), db.Handle(), &handle_), "isc_dsql_allocate_statement");
        c_.Check(c_->isc_dsql_prepare(c_.Status(), tr_.Handle(), &handle_, 0, sql.c_str(), dialect, nullptr),
                 "isc_dsql_prepare");
    }
    ~Statement() {
        ISC_STATUS_ARRAY ignored;
        // DSQL_drop releases the whole statement, where DSQL_close would only close its cursor.
        c_->isc_dsql_free_statement(ignored, &handle_, DSQL_drop);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The statement's kind from isc_dsql_sql_info (isc_info_sql_stmt_select, ...).
    int Kind() {
        const char items[] = {isc_info_sql_stmt_type};
        char answer[16] = {};
        c_.Check(c_->isc_dsql_sql_info(c_.Status(), &handle_, sizeof items, items, sizeof answer, answer),
                 "isc_dsql_sql_info");
        if (answer[0] != isc_info_sql_stmt_type) Fail("isc_dsql_sql_info: unexpected answer");
        // The answer is the item's code, two bytes of length and then the value with its lowest
        // byte first. Statement kinds are small numbers, so the byte at index 3 holds the whole
        // value.
        return answer[3];
    }
    // Describes the parameters (bind) or the columns into `da`, enlarging nothing: sized by the caller.
    void DescribeBind(Sqlda& da) {
        c_.Check(c_->isc_dsql_describe_bind(c_.Status(), &handle_, dialect, da.Get()), "isc_dsql_describe_bind");
        // Possible only now, when the client has filled in the types and lengths.
        da.Allocate();
    }
    void Describe(Sqlda& da) {
        c_.Check(c_->isc_dsql_describe(c_.Status(), &handle_, dialect, da.Get()), "isc_dsql_describe");
        da.Allocate();
    }
    void Execute(XSQLDA* in) {
        c_.Check(c_->isc_dsql_execute(c_.Status(), tr_.Handle(), &handle_, dialect, in), "isc_dsql_execute");
    }
    // For a statement that gives one row: the row lands in `out` at once, without a fetch.
    void Execute2(XSQLDA* in, XSQLDA* out) {
        c_.Check(c_->isc_dsql_execute2(c_.Status(), tr_.Handle(), &handle_, dialect, in, out), "isc_dsql_execute2");
    }
    bool Fetch(Sqlda& out) {
        const ISC_STATUS rc = c_->isc_dsql_fetch(c_.Status(), &handle_, dialect, out.Get());
        // 100 says that there are no more rows. It has to be sorted out before Check, which takes
        // any result but 0 for a failure.
        if (rc == 100) return false;
        c_.Check(rc, "isc_dsql_fetch");
        return true;
    }

private:
    Client& c_;
    Transaction& tr_;
    isc_stmt_handle handle_ = 0;
};

class Blob {
public:
    // A new blob to write.
    Blob(Client& c, Database& db, Transaction& tr) : c_(c) {
        // The client fills in both the handle and the id; the id is what a row stores in its BLOB
        // column.
        c_.Check(c_->isc_create_blob2(c_.Status(), db.Handle(), tr.Handle(), &handle_, &id_, 0, nullptr),
                 "isc_create_blob2");
    }
    // An existing blob to read.
    Blob(Client& c, Database& db, Transaction& tr, ISC_QUAD id) : c_(c), id_(id) {
        c_.Check(c_->isc_open_blob2(c_.Status(), db.Handle(), tr.Handle(), &handle_, &id_, 0, nullptr),
                 "isc_open_blob2");
    }
    // Gives up a blob that was not closed. For a new blob this discards what was written; for one
    // opened to read, which ReadAll leaves open, it just ends the reading.
    ~Blob() {
        if (handle_) {
            ISC_STATUS_ARRAY ignored;
            c_->isc_cancel_blob(ignored, &handle_);
        }
    }
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    void Write(const std::string& bytes) {
        // The length of a segment is an unsigned short, so the bytes go in pieces of up to 30000:
        // 70000 bytes become 30000, 30000 and 10000. An empty text writes no segment.
        for (size_t at = 0; at < bytes.size(); at += 30000) {
            const auto n = static_cast<unsigned short>(std::min<size_t>(30000, bytes.size() - at));
            c_.Check(c_->isc_put_segment(c_.Status(), &handle_, n, bytes.data() + at), "isc_put_segment");
        }
    }
    std::string ReadAll() {
        std::string out;
        char buffer[7000];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = c_->isc_get_segment(c_.Status(), &handle_, &got, sizeof buffer, buffer);
            if (rc == isc_segstr_eof) break;
            // isc_segment means that the buffer was filled before the segment ended, and the next
            // call brings more of it. A segment of 30000 bytes thus comes as four reads of 7000
            // and one of 2000.
            if (rc != 0 && rc != isc_segment) c_.Check(rc, "isc_get_segment");
            out.append(buffer, got);
        }
        return out;
    }
    // A new blob has to be closed before its id goes into a row; the id returned is the one to
    // store.
    ISC_QUAD Close() {
        c_.Check(c_->isc_close_blob(c_.Status(), &handle_), "isc_close_blob");
        return id_;
    }
    void Cancel() { c_.Check(c_->isc_cancel_blob(c_.Status(), &handle_), "isc_cancel_blob"); }

private:
    Client& c_;
    isc_blob_handle handle_ = 0;
    ISC_QUAD id_ = {};
};

// "host/port:" and the login when the rounds go through a server.
struct Login {
    // Stays empty without --server, so the database name is then the bare file name.
    std::string prefix;
    std::string user = "SYSDBA";
    std::string password;
};

std::wstring Environment(const wchar_t* name) {
    wchar_t value[512];
    const DWORD n = GetEnvironmentVariableW(name, value, 512);
    // For a value that does not fit, the call returns the size needed, which is over 512. A
    // variable that is unset, empty or too long therefore gives an empty text.
    return n > 0 && n < 512 ? std::wstring(value, n) : std::wstring();
}

// An item is its tag, one byte of length and the bytes themselves, so a value may have at most 255
// bytes.
void AddString(std::string& dpb, char tag, const std::string& value) {
    dpb += tag;
    dpb += static_cast<char>(value.size());
    dpb += value;
}

// cdecl, as ibase.h's FB_SHUTDOWN_CALLBACK: the client calls it at its shutdown.
int OnClientShutdown(const int, const int, void* arg) {
    // The argument is the address registered with the callback, wmain's counter.
    ++*static_cast<int*>(arg);
    // 0 lets the shutdown go on; another value would ask the client to hold it back.
    return 0;
}

std::string Text(const char* data, size_t size) { return std::string(data, size); }

// One whole round in `folder`: create, table, row, read back, drop.
void Round(Client& c, const std::wstring& folder, bool ansiNames, const Login& login) {
    const std::wstring file = folder + L"\\probe.fdb";
    // In the ANSI form a folder name that the code page cannot hold exactly throws here, before
    // any file is made.
    const std::string name = login.prefix + (ansiNames ? Narrow(file, CP_ACP) : Utf8(file));
    std::printf("database: %s%s\n", login.prefix.c_str(), Utf8(file).c_str());

    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    AddString(dpb, isc_dpb_user_name, login.user);
    if (!login.password.empty()) AddString(dpb, isc_dpb_password, login.password);
    AddString(dpb, isc_dpb_lc_ctype, "WIN1251");
    // Tells the client that the file name is in UTF-8, so it must go with the choice made for the
    // name above. The item carries no value, hence the length 0.
    if (!ansiNames) dpb += {static_cast<char>(isc_dpb_utf8_filename), 0};
    std::string createDpb = dpb;
    // The dialect is a number of four bytes, lowest first. It and the database's character set
    // belong to the creation only; the attach further down uses the shorter list.
    createDpb += {static_cast<char>(isc_dpb_sql_dialect), 4, static_cast<char>(dialect), 0, 0, 0};
    AddString(createDpb, isc_dpb_set_db_charset, "WIN1251");

    {
        Database db(c, name, createDpb, true);
        Transaction tr(c, db);
        Statement(c, db, tr,
                  "CREATE TABLE PROBE (ID INTEGER NOT NULL, AMOUNT DOUBLE PRECISION, NAME VARCHAR(40), "
                  "NOTE BLOB SUB_TYPE 1)")
            .Execute(nullptr);
        // Makes the table durable and ends the transaction, without which the detach would be
        // refused. The rest of the round then works through a new attachment to an existing file.
        tr.Commit();
        db.Detach();
    }

    // A sum of powers of two (0.5625 is 9/16), so a double holds it exactly and the value read
    // back may be compared with !=.
    const double amount = 1234.5625;
    // In the connection's character set each of the 22 characters takes one byte, well within
    // VARCHAR(40).
    const std::string text = Narrow(L"Привет, мир: ЁЖЩ ёжщ №", 1251);
    std::string note;
    // At 70000 bytes and more the text needs at least three segments, so splitting and joining are
    // both tried.
    for (int i = 0; note.size() < 70000; ++i) note += "segment " + std::to_string(i) + " " + text + "\n";

    Database db(c, name, dpb, false);
    {
        char items[] = {isc_info_db_sql_dialect, isc_info_end};
        char answer[32] = {};
        c.Check(c->isc_database_info(c.Status(), db.Handle(), sizeof items, items, sizeof answer, answer),
                "isc_database_info");
        // The answer has the same form as in Statement::Kind: code, two length bytes, value.
        if (answer[0] != isc_info_db_sql_dialect || answer[3] != dialect) Fail("the database's dialect is not 1");
    }
    // Null for an InterBase 6 client, which goes without this step. Cancelling is switched off and
    // on again, so the attachment stays as it was.
    if (c->fb_cancel_operation) {
        c.Check(c->fb_cancel_operation(c.Status(), db.Handle(), fb_cancel_disable), "fb_cancel_operation");
        c.Check(c->fb_cancel_operation(c.Status(), db.Handle(), fb_cancel_enable), "fb_cancel_operation");
    }
    {
        Transaction tr(c, db);
        // A blob begun and given up.
        Blob(c, db, tr).Cancel();

        Statement insert(c, db, tr, "INSERT INTO PROBE (ID, AMOUNT, NAME, NOTE) VALUES (?, ?, ?, ?)");
        Sqlda in(4);
        insert.DescribeBind(in);
        XSQLDA* da = in.Get();
        // The buffers below are filled by position, so a different description has to stop the
        // round before anything is copied into them.
        if (da->sqld != 4 || (da->sqlvar[1].sqltype & ~1) != SQL_DOUBLE ||
            (da->sqlvar[2].sqltype & ~1) != SQL_VARYING || (da->sqlvar[3].sqltype & ~1) != SQL_BLOB)
            Fail("the insert's parameters are not INTEGER, DOUBLE, VARCHAR, BLOB");
        Blob blob(c, db, tr);
        blob.Write(note);
        const ISC_QUAD id = blob.Close();

        *reinterpret_cast<ISC_LONG*>(da->sqlvar[0].sqldata) = 1;
        std::memcpy(da->sqlvar[1].sqldata, &amount, sizeof amount);
        const auto length = static_cast<short>(text.size());
        // The length goes first and the characters follow it, with no ending zero.
        std::memcpy(da->sqlvar[2].sqldata, &length, sizeof length);
        std::memcpy(da->sqlvar[2].sqldata + sizeof length, text.data(), text.size());
        std::memcpy(da->sqlvar[3].sqldata, &id, sizeof id);
        insert.Execute(da);
        // Fixes the first row but keeps the transaction and the prepared insert in use, so the
        // rollback below reaches only the second row.
        tr.CommitRetaining();

        // A second row, rolled back while the transaction goes on.
        *reinterpret_cast<ISC_LONG*>(da->sqlvar[0].sqldata) = 2;
        *da->sqlvar[3].sqlind = -1;
        // The indicator -1 sends NOTE as NULL; AMOUNT and NAME still hold the first row's values.
        insert.Execute(da);
        tr.RollbackRetaining();

        // A wrong statement: the client's message and SQL code come through.
        try {
            Statement(c, db, tr, "SELEKT 1 FROM RDB$DATABASE");
            Fail("a wrong statement was accepted");
        } catch (const std::runtime_error& e) {
            // -104 is the SQL code of a syntax error, read from the shared status vector. The
            // failure thrown just above for an accepted statement lands here too, and goes on as
            // an error because a successful prepare leaves no -104 behind.
            if (c.SqlCode() != -104) Fail(std::string("a wrong statement gave another error: ") + e.what());
        }
        tr.Commit();
    }
    {
        Transaction tr(c, db);
        Statement count(c, db, tr, "SELECT COUNT(*) FROM PROBE");
        Sqlda one(1);
        count.Describe(one);
        // Fills the count's buffer directly, which Describe has prepared for its one column.
        count.Execute2(nullptr, one.Get());
        if (*reinterpret_cast<ISC_LONG*>(one.Get()->sqlvar[0].sqldata) != 1) Fail("the table does not hold one row");

        Statement select(c, db, tr, "SELECT ID, AMOUNT, NAME, NOTE FROM PROBE");
        if (select.Kind() != isc_info_sql_stmt_select) Fail("isc_dsql_sql_info: not a select");
        Sqlda out(4);
        select.Describe(out);
        // Opens the cursor; the rows come through Fetch into the buffers that Describe set up.
        select.Execute(nullptr);
        if (!select.Fetch(out)) Fail("the row written is not there");
        XSQLDA* da = out.Get();
        double readAmount = 0;
        std::memcpy(&readAmount, da->sqlvar[1].sqldata, sizeof readAmount);
        short readLength = 0;
        std::memcpy(&readLength, da->sqlvar[2].sqldata, sizeof readLength);
        const std::string readText = Text(da->sqlvar[2].sqldata + sizeof readLength, static_cast<size_t>(readLength));
        ISC_QUAD readId;
        std::memcpy(&readId, da->sqlvar[3].sqldata, sizeof readId);
        if (readAmount != amount) Fail("the DOUBLE came back as " + std::to_string(readAmount));
        if (readText != text) Fail("the VARCHAR came back changed");
        // The id leads to the blob only within a running transaction, so it is read before the
        // commit. The temporary Blob is cancelled at the end of this condition.
        if (Blob(c, db, tr, readId).ReadAll() != note) Fail("the BLOB came back changed");
        if (select.Fetch(out)) Fail("a rolled back row is there");
        tr.Commit();
    }
    // The transactions and statements of the blocks above are gone by now, and the cleared handle
    // leaves the destructor nothing to detach.
    db.Drop();
    std::printf("created, wrote, read back and dropped\n");
}

// The run's own folder with a Cyrillic name inside `base`; removed at the end.
class Folder {
public:
    explicit Folder(const std::wstring& base) {
        // The process number keeps runs going on at the same time in separate folders.
        path_ = base + L"\\Проба клиента Ж " + std::to_wstring(GetCurrentProcessId());
        // One left by a killed run of the same process number is taken over.
        if (!CreateDirectoryW(path_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            Fail("cannot create " + Utf8(path_));
        // A database left there would make the creation fail. Usually there is none, so the result
        // is not looked at.
        DeleteFileW((path_ + L"\\probe.fdb").c_str());
    }
    // RemoveDirectoryW takes only an empty folder: after a round that failed before its drop, the
    // database file and the folder stay.
    ~Folder() { RemoveDirectoryW(path_.c_str()); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

std::wstring TempFolder() {
    wchar_t buffer[MAX_PATH + 1];
    // The path comes with a backslash at its end, which is cut off below because Folder adds its
    // own.
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring path(buffer, n);
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

}  // namespace

// Returns 0 when every round passed, 1 when something failed and 2 for an argument it does not
// know.
int wmain(int argc, wchar_t** argv) {
    std::wstring library = L"fbclient.dll";
    std::vector<std::wstring> folders;
    bool interbase6 = false, expectNoLibrary = false, server = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // An option that needs a value but stands last fails the test on i + 1 and ends up in the
        // branch for unknown arguments.
        if (arg == L"--library" && i + 1 < argc) library = argv[++i];
        else if (arg == L"--folder" && i + 1 < argc) folders.push_back(argv[++i]);
        else if (arg == L"--interbase6") interbase6 = true;
        else if (arg == L"--server") server = true;
        else if (arg == L"--expect-no-library") expectNoLibrary = true;
        else {
            std::fprintf(stderr, "qx_client_probe: unknown argument %s\n", Utf8(arg).c_str());
            return 2;
        }
    }
    // The TEMP folder goes first, so there is a round even without --folder.
    folders.insert(folders.begin(), TempFolder());
    try {
        Login login;
        if (server) {
            if (Environment(L"QX_SERVER").empty()) Fail("--server without QX_SERVER");
            login.prefix = Utf8(Environment(L"QX_SERVER")) + ":";
            if (!Environment(L"ISC_USER").empty()) login.user = Utf8(Environment(L"ISC_USER"));
            login.password = Utf8(Environment(L"ISC_PASSWORD"));
        }
        Module module(library);
        if (expectNoLibrary) {
            if (module.Get()) Fail("loaded " + Utf8(library) + " where none should be");
            std::printf("%s: not found (%lu), as expected\n", Utf8(library).c_str(), GetLastError());
            return 0;
        }
        if (!module.Get()) Fail("cannot load " + Utf8(library) + ", error " + std::to_string(GetLastError()));
        Client client(Load(module.Get(), interbase6));
        std::printf("library: %s (%s)\n", Utf8(library).c_str(), interbase6 ? "InterBase 6 entry points" : "Firebird");
        int calls = 0;
        // Load has made sure that these entry points are there; with --interbase6 they are null
        // and must not be called.
        if (!interbase6) {
            char version[128] = {};
            client->isc_get_client_version(version);
            std::printf("client %s, %d.%d\n", version, client->isc_get_client_major_version(),
                        client->isc_get_client_minor_version());
            client.Check(client->fb_shutdown_callback(client.Status(), OnClientShutdown, fb_shut_confirmation, &calls),
                         "fb_shutdown_callback");
        }
        for (const std::wstring& base : folders) {
            // Made anew for each base, so one folder is removed before the next is created. Round
            // has closed its database by then.
            Folder folder(base);
            Round(client, folder.Path(), interbase6, login);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qx_client_probe: %s\n", e.what());
        return 1;
    }
    return 0;
}
