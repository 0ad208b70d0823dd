#include <string>

#include "run/RunContext.h"
#include "plan/MigrationPlan.h"
#include "transfer/RowRefusal.h"
#include "transfer/TargetSequences.h"

namespace qx {

namespace {

// Every payment document and rate row is in the second currency.
constexpr int kPaymentCurrency = 2;

// Shows a new document key; the window gets to repaint once every 50 documents.
void ShowDocumentKey(RunContext& run, int key) {
    run.reporter.SetCounter(std::to_string(key));
    if (key % 50 == 0) run.reporter.ProcessMessages();
}

// A missing date stays missing; the date setter would otherwise write the zero day of 1899.
void SetDateOrNull(Field param, Field column) {
    if (column.IsNull())
        param.SetNull();
    else
        param.SetDate(column.AsDateTime());
}

// One payment document per deal and payment date, one payment line per old payment.
// The payments are read once, sorted as the documents are numbered, and a document starts where the
// deal or the date changes: a query per document would scan every payment again whenever the old
// database's index statistics are stale, which makes the loop quadratic. A sale without a deal or a
// payment without a date forms a group under the missing value, as in GROUP BY; such a document
// keeps its deal missing rather than deal 0.
void CopyPayments(RunContext& run) {
    run.reporter.SetStepLabel("PLAT");
    run.sql11.Run(
        "select s.idSdelka, o.dateopl, o.idOplata, o.idSale, o.idUser, o.summad, o.summar, o.note "
        "from oplata o join sales s on s.idSale = o.idSale order by s.idSdelka, o.dateopl, o.idOplata");
    run.sql21.SetText(
        "insert into PLAT (PLAT_ID, WRK_ID, VALUT_ID, PLAT_DATE) values (:PLAT_ID, :WRK_ID, :VALUT_ID, :PLAT_DATE)");
    run.sql22.SetText(
        "insert into OPL (OPL_ID, SALES_ID, PLAT_ID, USR_ID, OPL_VAL1, OPL_VAL2, OPL_NOTE) "
        "values (Gen_ID(OPL_ID, 1), :SALES_ID, :PLAT_ID, :USR_ID, :OPL_VAL1, :OPL_VAL2, :OPL_NOTE)");

    Statement& payments = run.sql11;
    const Field deal = payments.Column("IDSDELKA");
    const Field date = payments.Column("DATEOPL");
    const Field sale = payments.Column("IDSALE");
    const Field user = payments.Column("IDUSER");
    const Field sumR = payments.Column("SUMMAR");
    const Field sumD = payments.Column("SUMMAD");
    const Field note = payments.Column("NOTE");
    Field lineSale = run.sql22.Param("SALES_ID"), linePlat = run.sql22.Param("PLAT_ID");
    Field lineUser = run.sql22.Param("USR_ID"), lineVal1 = run.sql22.Param("OPL_VAL1");
    Field lineVal2 = run.sql22.Param("OPL_VAL2"), lineNote = run.sql22.Param("OPL_NOTE");
    Variant documentDeal, documentDate;
    int platId = 0;
    int64_t rowsRead = 0;
    for (bool first = true; !payments.Eof(); payments.Next(), first = false) {
        run.reporter.StopPoint();
        Variant rowDeal = deal.AsVariant();
        Variant rowDate = date.AsVariant();
        if (first || rowDeal != documentDeal || rowDate != documentDate) {
            documentDeal = std::move(rowDeal);
            documentDate = std::move(rowDate);
            platId = NextTargetId(run, "PLAT_ID");
            ShowDocumentKey(run, platId);

            WriteRow(
                run.sql21, "PLAT",
                [&] {
                    run.sql21.Param("PLAT_ID").SetInteger(platId);
                    run.sql21.Param("WRK_ID").SetVariant(documentDeal);
                    run.sql21.Param("VALUT_ID").SetInteger(kPaymentCurrency);
                    SetDateOrNull(run.sql21.Param("PLAT_DATE"), date);
                },
                [&] { return RowPlace{"oplata => PLAT", "oplata", KeyOf(payments, {"IDOPLATA"})}; });
        }
        WriteRow(
            run.sql22, "OPL",
            [&] {
                lineSale.SetInteger(sale.AsInteger());
                linePlat.SetInteger(platId);
                lineUser.SetInteger(user.AsInteger());
                lineVal1.SetCurrency(sumR.AsCurrency());
                lineVal2.SetCurrency(sumD.AsCurrency());
                lineNote.SetText(note.AsText());
            },
            [&] { return RowPlace{"oplata => OPL", "oplata", KeyOf(payments, {"IDOPLATA"})}; });
        ++rowsRead;
        run.progress.RowCopied();
    }
    run.report.AddCopy("oplata", "PLAT", rowsRead);
    run.report.AddCopy("oplata", "OPL", rowsRead);
}

// A rate row only where the day's average rate changes. Payments without a date have no day for a
// rate, so they write none and leave the last rate as it was.
void CopyRates(RunContext& run) {
    run.sql11.Run("select dateopl, avg(kurs) as kurs from oplata group by dateopl");
    run.sql22.SetText(
        "INSERT INTO KURS (KURS_ID, VALUT_ID, KURS_DATE, KURS_VAL) VALUES (Gen_ID(KURS_ID, 1), 2, :KURS_DATE, :KURS_VAL)");

    Currency lastRate{};
    for (; !run.sql11.Eof(); run.sql11.Next()) {
        run.reporter.StopPoint();
        if (run.sql11.Column("DATEOPL").IsNull()) continue;
        auto place = [&] { return RowPlace{"oplata => KURS", "oplata", KeyOf(run.sql11, {"DATEOPL"})}; };
        Currency rate;
        try {
            rate = run.sql11.Column("KURS").AsCurrency();
        } catch (const Error& e) {
            throw RowRefused(e, place(), "KURS", {});
        }
        if (rate == lastRate) continue;
        WriteRow(
            run.sql22, "KURS",
            [&] {
                run.sql22.Param("KURS_DATE").SetDate(run.sql11.Column("DATEOPL").AsDateTime());
                run.sql22.Param("KURS_VAL").SetCurrency(rate);
            },
            place);
        lastRate = rate;
    }
}

// One delivery document per deal with a delivery note date, one line per sale of the deal.
void CopyDeliveryDocuments(RunContext& run) {
    run.reporter.SetStepLabel("WRK_DOC");
    run.sql11.Run(
        "select sd.idSdelka, sd.iduser, sd.datenakl, sd.nonakl from sdelka sd where sd.datenakl is not null");
    run.sql12.SetText("select idsale, kolvo from sales where idSdelka = :idSdelka");
    run.sql21.SetText(
        "INSERT INTO WRK_DOC (WRK_DOC_ID, USR_ID, WRK_ID, WRK_DOC_DATE, WRK_DOC_NAME) "
        "VALUES (:WRK_DOC_ID, :USR_ID, :WRK_ID, :WRK_DOC_DATE, :WRK_DOC_NAME)");
    run.sql22.SetText(
        "INSERT INTO SALES_DOC (SALES_DOC_ID, WRK_DOC_ID, SALES_ID, SALES_DOC_AMO) "
        "VALUES (Gen_ID(SALES_DOC_ID, 1), :WRK_DOC_ID, :SALES_ID, :SALES_DOC_AMO)");

    for (; !run.sql11.Eof(); run.sql11.Next()) {
        const int docId = NextTargetId(run, "WRK_DOC_ID");
        ShowDocumentKey(run, docId);

        WriteRow(
            run.sql21, "WRK_DOC",
            [&] {
                run.sql21.Param("WRK_DOC_ID").SetInteger(docId);
                run.sql21.Param("USR_ID").SetInteger(run.sql11.Column("idUser").AsInteger());
                run.sql21.Param("WRK_ID").SetInteger(run.sql11.Column("idSdelka").AsInteger());
                SetDateOrNull(run.sql21.Param("WRK_DOC_DATE"), run.sql11.Column("datenakl"));
                run.sql21.Param("WRK_DOC_NAME").SetText(run.sql11.Column("nonakl").AsText());
            },
            [&] { return RowPlace{"sdelka => WRK_DOC", "sdelka", KeyOf(run.sql11, {"IDSDELKA"})}; });
        run.progress.RowCopied();

        run.sql12.Close();
        run.sql12.Param("idSdelka").SetInteger(run.sql11.Column("idSdelka").AsInteger());
        run.sql12.Execute();
        for (; !run.sql12.Eof(); run.sql12.Next()) {
            run.reporter.StopPoint();
            WriteRow(
                run.sql22, "SALES_DOC",
                [&] {
                    run.sql22.Param("WRK_DOC_ID").SetInteger(docId);
                    run.sql22.Param("SALES_ID").SetInteger(run.sql12.Column("IDSALE").AsInteger());
                    run.sql22.Param("SALES_DOC_AMO").SetCurrency(run.sql12.Column("KOLVO").AsCurrency());
                },
                [&] { return RowPlace{"sales => SALES_DOC", "sales", KeyOf(run.sql12, {"IDSALE"})}; });
            run.progress.RowCopied();
        }
    }
}

}  // namespace

// Writes its rows without the engine and commits nothing: the next copy of the run commits them.
void PaymentsRatesAndDocuments(RunContext& run) {
    CopyPayments(run);
    CopyRates(run);
    CopyDeliveryDocuments(run);
}

}  // namespace qx
