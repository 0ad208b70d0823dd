#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "db/Encoding.h"
#include "db/ValueConversion.h"

#include "run/RunContext.h"
#include "plan/MigrationPlan.h"
#include "transfer/RowWriter.h"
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
        "values (:OPL_ID, :SALES_ID, :PLAT_ID, :USR_ID, :OPL_VAL1, :OPL_VAL2, :OPL_NOTE)");

    Statement& payments = run.sql11;
    const Field deal = payments.Column("IDSDELKA");
    const Field date = payments.Column("DATEOPL");
    const Field payment = payments.Column("IDOPLATA");
    const Field sale = payments.Column("IDSALE");
    const Field user = payments.Column("IDUSER");
    const Field sumR = payments.Column("SUMMAR");
    const Field sumD = payments.Column("SUMMAD");
    const Field note = payments.Column("NOTE");
    Field platId = run.sql21.Param("PLAT_ID"), platDeal = run.sql21.Param("WRK_ID");
    Field platCurrency = run.sql21.Param("VALUT_ID"), platDate = run.sql21.Param("PLAT_DATE");
    Field lineId = run.sql22.Param("OPL_ID");
    Field lineSale = run.sql22.Param("SALES_ID"), linePlat = run.sql22.Param("PLAT_ID");
    Field lineUser = run.sql22.Param("USR_ID"), lineVal1 = run.sql22.Param("OPL_VAL1");
    Field lineVal2 = run.sql22.Param("OPL_VAL2"), lineNote = run.sql22.Param("OPL_NOTE");
    RowWriter documents(run, run.sql21, {"oplata => PLAT", "oplata", "PLAT", {"IDOPLATA"}, {}}, {.batches = true});
    RowWriter lines(run, run.sql22, {"oplata => OPL", "oplata", "OPL", {"IDOPLATA"}, {}},
                    {.ticksProgress = true, .batches = true});
    TargetKeys documentKeys(run, "PLAT_ID");
    TargetKeys lineKeys(run, "OPL_ID");
    Variant documentDeal, documentDate;
    int document = 0;
    for (bool first = true; !payments.Eof(); payments.Next(), first = false) {
        Variant rowDeal = deal.AsVariant();
        Variant rowDate = date.AsVariant();
        const RowKey key{KeyValue(payment)};
        if (first || rowDeal != documentDeal || rowDate != documentDate) {
            documentDeal = std::move(rowDeal);
            documentDate = std::move(rowDate);
            document = documentKeys.Next();
            ShowDocumentKey(run, document);
            documents.Write(key, [&] {
                platId.SetInteger(document);
                platDeal.SetVariant(documentDeal);
                platCurrency.SetInteger(kPaymentCurrency);
                SetDateOrNull(platDate, date);
            });
            lines.BelongTo(documents.LastRowAsParent());
        }
        const int line = lineKeys.Next();
        lines.Write(key, [&] {
            lineId.SetInteger(line);
            lineSale.SetInteger(sale.AsInteger());
            linePlat.SetInteger(document);
            lineUser.SetInteger(user.AsInteger());
            lineVal1.SetCurrency(sumR.AsCurrency());
            lineVal2.SetCurrency(sumD.AsCurrency());
            lineNote.SetText(note.AsText());
        });
    }
    documentKeys.Finish();
    lineKeys.Finish();
    documents.Flush();
    run.report.AddCopy("oplata", "PLAT", lines.RowsGiven());
    run.report.AddCopy("oplata", "OPL", lines.RowsGiven());
}

// A rate row only where the day's average rate changes. Payments without a date have no day for a
// rate, so they write none and leave the last rate as it was; the report says how many there were.
void CopyRates(RunContext& run) {
    run.sql11.Run("select dateopl, avg(kurs) as kurs, count(*) as payments from oplata group by dateopl");
    run.sql22.SetText(
        "INSERT INTO KURS (KURS_ID, VALUT_ID, KURS_DATE, KURS_VAL) VALUES (:KURS_ID, 2, :KURS_DATE, :KURS_VAL)");

    const Field day = run.sql11.Column("DATEOPL");
    const Field average = run.sql11.Column("KURS");
    Field rateId = run.sql22.Param("KURS_ID");
    Field rateDate = run.sql22.Param("KURS_DATE"), rateValue = run.sql22.Param("KURS_VAL");
    RowWriter rates(run, run.sql22, {"oplata => KURS", "oplata", "KURS", {"DATEOPL"}, {}}, {.batches = true});
    TargetKeys rateKeys(run, "KURS_ID");
    Currency lastRate{};
    int64_t undated = 0;
    for (; !run.sql11.Eof(); run.sql11.Next()) {
        // A day that writes no rate still is a place to stop; one that does stops in the writer.
        if (day.IsNull()) {
            undated = run.sql11.Column("PAYMENTS").AsInt64();
            run.reporter.StopPoint();
            continue;
        }
        const RowKey key{KeyValue(day)};
        Currency rate;
        try {
            rate = average.AsCurrency();
        } catch (const Error& e) {
            rates.GiveUnreadable(key, e);
            continue;
        }
        if (rate == lastRate) {
            run.reporter.StopPoint();
            continue;
        }
        const int rateKey = rateKeys.Next();
        rates.Write(key, [&] {
            rateId.SetInteger(rateKey);
            rateDate.SetDate(day.AsDateTime());
            rateValue.SetCurrency(rate);
        });
        lastRate = rate;
    }
    rateKeys.Finish();
    rates.Flush();
    if (undated > 0)
        run.reporter.Warning(ToCp1251(fmt::format(
            "Платежей без даты (пустая колонка dateopl таблицы oplata): {}. У них нет дня курса, поэтому их курс "
            "не записан в таблицу KURS; сами платежи записаны. Если курс нужен, укажите даты этих платежей в базе "
            "данных Tarvik 1 и повторите конвертацию.",
            undated)));
}

// One delivery document per deal with a delivery note date, one line per sale of the deal. The sales
// are read once, each deal's in the order a query of the deal gives them, rather than by a query per
// document.
void CopyDeliveryDocuments(RunContext& run) {
    run.reporter.SetStepLabel("WRK_DOC");
    struct SaleLine {
        Variant sale, amount;
    };
    std::unordered_map<int64_t, std::vector<SaleLine>> salesOfDeal;
    run.sql12.Run("select idSdelka, idsale, kolvo from sales where idSdelka is not null");
    for (; !run.sql12.Eof(); run.sql12.Next())
        salesOfDeal[run.sql12.Column(0).AsInt64()].push_back({run.sql12.Column(1).AsVariant(), run.sql12.Column(2).AsVariant()});
    run.sql12.Close();

    run.sql11.Run(
        "select sd.idSdelka, sd.iduser, sd.datenakl, sd.nonakl from sdelka sd where sd.datenakl is not null");
    run.sql21.SetText(
        "INSERT INTO WRK_DOC (WRK_DOC_ID, USR_ID, WRK_ID, WRK_DOC_DATE, WRK_DOC_NAME) "
        "VALUES (:WRK_DOC_ID, :USR_ID, :WRK_ID, :WRK_DOC_DATE, :WRK_DOC_NAME)");
    run.sql22.SetText(
        "INSERT INTO SALES_DOC (SALES_DOC_ID, WRK_DOC_ID, SALES_ID, SALES_DOC_AMO) "
        "VALUES (:SALES_DOC_ID, :WRK_DOC_ID, :SALES_ID, :SALES_DOC_AMO)");

    const Field deal = run.sql11.Column("idSdelka");
    const Field user = run.sql11.Column("idUser");
    const Field date = run.sql11.Column("datenakl");
    const Field number = run.sql11.Column("nonakl");
    Field docId = run.sql21.Param("WRK_DOC_ID"), docUser = run.sql21.Param("USR_ID");
    Field docDeal = run.sql21.Param("WRK_ID"), docDate = run.sql21.Param("WRK_DOC_DATE");
    Field docName = run.sql21.Param("WRK_DOC_NAME");
    Field lineId = run.sql22.Param("SALES_DOC_ID");
    Field lineDoc = run.sql22.Param("WRK_DOC_ID"), lineSale = run.sql22.Param("SALES_ID");
    Field lineAmount = run.sql22.Param("SALES_DOC_AMO");
    RowWriter documents(run, run.sql21, {"sdelka => WRK_DOC", "sdelka", "WRK_DOC", {"IDSDELKA"}, {}},
                        {.ticksProgress = true, .batches = true});
    RowWriter lines(run, run.sql22, {"sales => SALES_DOC", "sales", "SALES_DOC", {"IDSALE"}, {}},
                    {.ticksProgress = true, .batches = true});
    TargetKeys documentKeys(run, "WRK_DOC_ID");
    TargetKeys lineKeys(run, "SALES_DOC_ID");
    for (; !run.sql11.Eof(); run.sql11.Next()) {
        const int document = documentKeys.Next();
        ShowDocumentKey(run, document);
        documents.Write({KeyValue(deal)}, [&] {
            docId.SetInteger(document);
            docUser.SetInteger(user.AsInteger());
            docDeal.SetInteger(deal.AsInteger());
            SetDateOrNull(docDate, date);
            docName.SetText(number.AsText());
        });
        lines.BelongTo(documents.LastRowAsParent());

        // A deal whose key is NULL reads as 0 and so collects the sales of deal 0, as the query by deal did.
        const auto found = salesOfDeal.find(deal.IsNull() ? 0 : deal.AsInt64());
        if (found == salesOfDeal.end()) continue;
        for (const SaleLine& line : found->second) {
            const int lineKey = lineKeys.Next();
            lines.Write({line.sale}, [&] {
                lineId.SetInteger(lineKey);
                lineDoc.SetInteger(document);
                lineSale.SetInteger(ToInt64(line.sale));
                lineAmount.SetCurrency(ToCurrency(line.amount));
            });
        }
    }
    documentKeys.Finish();
    lineKeys.Finish();
    documents.Flush();
}

}  // namespace

// Writes its rows without the engine and commits nothing: the next copy of the run commits them.
void PaymentsRatesAndDocuments(RunContext& run) {
    CopyPayments(run);
    CopyRates(run);
    CopyDeliveryDocuments(run);
}

}  // namespace qx
