/*
 * Builds the labour document that goes with a goods invoice, using the figures handed over by the
 * caller and the labour lines stored on the goods document. Reads come first (branch settings,
 * seller, stock history parameter, labour lines, the companion's present line numbers), because
 * they decide which rows must be locked. Once the locks are held, one transaction creates the
 * header if needed, updates it and rewrites its lines. In the itemizing form it also deletes the
 * labour lines from the goods document, so copy and deletion succeed or fail together.
 */
#include "invoicing/beneficiamento/companheira_nota_simples.h"

#include "core/arredondamento.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dialeto.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "invoicing/gravacao/travas_registros.h"
#include "services/registro.h"


namespace krav {

// The answer steers both the locking and the writing in GravaCompanheiraNotaSimples: true moves
// the labour lines off the goods document, false writes a single line and leaves the goods
// document as it is.
bool companheiraDetalhada(int fatModNf)
{
    for (int f : {54, 73, 75, 82, 83, 90, 221})
        if (f == fatModNf)
            return true;
    return false;
}

int naturezaCompanheira(const QString& estado, const QDate& entrada)
{
    const bool rs = estado == QLatin1String("RS");
    // The year of entry decides: for "RS", 31 December 2002 gives 513 and 1 January 2003 gives
    // 5124. Any state text other than exactly "RS", an empty one included, takes the 6xx or 6xxx
    // code.
    if (entrada.year() > 2002)
        return rs ? 5124 : 6124;
    return rs ? 513 : 613;
}

namespace {

struct LinhaMaoDeObra {
    int numItem = 0, codReduz = 0;
    QVariantList valores; // QUANTIDADE .. Per_Comis1, in kCamposCopiados' order
};

// One order serves the SELECT, the INSERT's column list and LinhaMaoDeObra::valores, so a field
// added here is copied without further changes. In the SELECT two columns come first, which is why
// entry i is read from column i + 2: DESCR_PROD, entry 0, is column 2.
const QStringList kCamposCopiados{
    QStringLiteral("DESCR_PROD"), QStringLiteral("QUANTIDADE"), QStringLiteral("PRECO_UNIT"), QStringLiteral("Unid_Pad"),
    QStringLiteral("BT_ICMS"),    QStringLiteral("BI_ICMS"),    QStringLiteral("BO_ICMS"),    QStringLiteral("VLR_ICMS"),
    QStringLiteral("BT_IPI"),     QStringLiteral("BI_IPI"),     QStringLiteral("BO_IPI"),     QStringLiteral("VLR_IPI"),
    QStringLiteral("VLR_DESCIT"), QStringLiteral("Qt_Volumes"), QStringLiteral("DESCIT_PV"),  QStringLiteral("Per_Comis1")};

} // namespace

bool GravaCompanheiraNotaSimples(Banco& b, const ChaveDocumento& k, const MaoDeObraCompanheira& mo, int fatModNf)
{
    // Leaves before any read or lock, so a companion written by an earlier save stays as it was.
    if (mo.total == Moeda())
        return true;
    registraTabelasFilial();
    registraTabelasFatura();
    for (const char* t : {"Filial", "Notas", "Notai", "HISTEST"})
        b.garanteTabela(QString::fromLatin1(t));

    const ChaveDocumento c{k.filial, k.numNota, 2, k.codClifor, k.dtEntrada};
    // These zeros stand when the branch row is not found: no ISSQN is written, the history code is
    // 0 and the lines go to deposit 1.
    double percIssqn = 0;
    int estHist = 0, deposito = 0;
    ConsultaLinhas(b, QStringLiteral("SELECT PERC_ISSQN, Est_Hist, Cod_Deposi FROM Filial WHERE Filial = ?"), {k.filial},
                   [&](const LinhaConsulta& q) {
                       percIssqn = q.real(0);
                       estHist = int(q.inteiro(1));
                       deposito = int(q.inteiro(2));
                   });
    const QVariant vendedor = b.escalar(QStringLiteral("SELECT Cod_Vend1 FROM Notas") + OndeDocumentoNota, valoresChaveNota(b, k));
    const QVariant parametro =
        b.escalar(QStringLiteral("SELECT Param_Hist FROM HISTEST WHERE Est_Hist = ?"), {estHist});
    // A warning and no more: the save goes on and the lines are written with the parameter as it
    // was read.
    if (!parametro.isValid())
        dialogos().avisa(QStringLiteral("Historico Mao de obra nao cadastrado"));
    const bool detalhada = companheiraDetalhada(fatModNf);

    // Stays empty for a summary companion, so the lock loop over it below adds nothing in that
    // case.
    std::vector<LinhaMaoDeObra> linhas;
    if (detalhada)
        ConsultaLinhas(b,
                       QStringLiteral("SELECT Num_Item, COALESCE(Cod_Reduz, 0), ") + kCamposCopiados.join(QStringLiteral(", ")) +
                           QStringLiteral(" FROM Notai") + OndeDocumentoNota + QStringLiteral(" AND Num_Item > 1000 ORDER BY Num_Item"),
                       valoresChaveNota(b, k), [&](const LinhaConsulta& q) {
                           LinhaMaoDeObra l{int(q.inteiro(0)), int(q.inteiro(1)), {}};
                           for (int i = 0; i < kCamposCopiados.size(); ++i)
                               l.valores << q.valor(i + 2);
                           linhas.push_back(l);
                       });
    // Numbers of the lines the companion has now. They are locked because the rewrite may delete
    // them, and they show which target numbers are already in the lock list.
    QList<int> antigas;
    ConsultaLinhas(b, QStringLiteral("SELECT Num_Item FROM Notai") + OndeDocumentoNota, valoresChaveNota(b, c),
                   [&](const LinhaConsulta& q) { antigas << int(q.inteiro(0)); });

    const quint64 dono = novoDonoNotaSimples();
    QList<std::pair<QString, QString>> registros{{QStringLiteral("Notas"), textoCabecalhoNota(c)}};
    for (int n : antigas)
        registros.append({QStringLiteral("Notai"), c.textoItem(n)});
    // The summary line is locked even before it exists, since it is about to be inserted.
    if (!detalhada && !antigas.contains(1))
        registros.append({QStringLiteral("Notai"), c.textoItem(1)});
    for (const LinhaMaoDeObra& l : linhas) {
        registros.append({QStringLiteral("Notai"), k.textoItem(l.numItem)});
        if (!antigas.contains(l.numItem - 1000))
            registros.append({QStringLiteral("Notai"), c.textoItem(l.numItem - 1000)});
    }
    if (!travaRegistros(b, registros, dono)) {
        dialogos().avisa(QString::fromUtf16(CompanheiraNaoGravada));
        return false;
    }

    auto d = [](Moeda v) { return v.paraDouble(); };
    // The labour total goes to one ICMS column or the other. With a total of 500 and ICMS of 60,
    // BT_ICMS is 500, BO_ICMS 0 and VLR_ICMS 60; with no ICMS, BT_ICMS is 0, BO_ICMS 500, and
    // value and rate are 0.
    const bool comIcms = mo.icms != Moeda();
    const QVariant entrada = b.paraMotor(k.dtEntrada, TipoCampo::Date);
    const QString anoMes = k.dtEntrada.toString(QStringLiteral("yyyyMM"));
    const int depositoLinha = deposito != 0 ? deposito : 1;
    try {
        Transacao tr(b);
        // A missing header is inserted with little more than its key, so the UPDATE below can fill
        // new and existing headers alike.
        if (!b.escalar(QStringLiteral("SELECT 1 FROM Notas") + OndeDocumentoNota, valoresChaveNota(b, c)).isValid())
            b.executaPreparada(QStringLiteral("INSERT INTO Notas (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, "
                                              "DT_EMISSAO, SISTEMA) VALUES (?, ?, ?, ?, ?, ?, 'F')"),
                               valoresChaveNota(b, c) + QVariantList{entrada});
        // The values stand in the order of the question marks in the UPDATE below; a column added
        // there needs its value at the same place here.
        QVariantList v{vendedor, d(mo.total), d(comIcms ? mo.total : Moeda()), d(comIcms ? Moeda() : mo.total),
                       d(comIcms ? mo.icms : Moeda()), d(comIcms ? mo.icmsSaiEstado : Moeda()), d(mo.total),
                       naturezaCompanheira(mo.estado, k.dtEntrada), estHist, mo.estado.isEmpty() ? QVariant() : QVariant(mo.estado),
                       d(mo.desconto)};
        QString sql = QStringLiteral("UPDATE Notas SET Cod_Vend1 = ?, VLR_NOTA = ?, BT_ICMS = ?, BO_ICMS = ?, VLR_ICMS = ?, "
                                     "PERC_ICMS = ?, BO_IPI = ?, BI_ICMS = 0, BT_IPI = 0, BI_IPI = 0, VLR_IPI = 0, "
                                     "Nat_Oper = ?, SERIE = 'M1', Est_Hist = ?, ESTADO = ?, VLR_DESCON = ?");
        // The extra columns and their values are appended together, before the WHERE and the key
        // values join at the end. A total of 1000 at 5 percent gives 5 * 1000 / 100 = 50, rounded
        // to two decimals. With a zero rate the three columns are not touched.
        if (percIssqn != 0) {
            const Moeda perc = Moeda::deDouble(percIssqn);
            sql += QStringLiteral(", BT_ISSQN = ?, PERC_ISSQN = ?, VLR_ISSQN = ?");
            v << d(mo.total) << percIssqn << d(ArredondaAbnt(2, perc * mo.total / 100));
        }
        b.executaPreparada(sql + OndeDocumentoNota, v + valoresChaveNota(b, c));

        // Common start of both line inserts. It ends with an open comma: each branch adds its own
        // columns and the closing bracket.
        const QString insere = QStringLiteral(
            "INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, Num_Item, ANO_MES, Parametro, "
            "Cod_Reduz, Cod_Deposi, COD_CCUSTO, VLR_CREIPI, CalcIcmIpi, SIT_TRIBUT, ");
        // The header has been updated by now, but the lines must be spared: the DELETE of the next
        // branch would remove their last copy.
        if (detalhada && linhas.empty()) {
            // The labour lines were moved here by an earlier save and not
            // brought back: the companion keeps them.
        } else if (detalhada) {
            // The old lines go first, so that the new numbers do not collide with them and lines
            // since removed from the invoice do not linger.
            b.executaPreparada(QStringLiteral("DELETE FROM Notai") + OndeDocumentoNota, valoresChaveNota(b, c));
            QStringList marcas(kCamposCopiados.size(), QStringLiteral("?"));
            for (const LinhaMaoDeObra& l : linhas) {
                // Ten bound values come before the constants: five of the key, then number, month,
                // parameter, reduced code and deposit. The copied fields follow the constants, one
                // mark for each.
                b.executaPreparada(insere + kCamposCopiados.join(QStringLiteral(", ")) +
                                       QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '0100000000', 0, 'N', '  ', ") +
                                       marcas.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                   valoresChaveNota(b, c) + QVariantList{l.numItem - 1000, anoMes, parametro, l.codReduz, depositoLinha} +
                                       l.valores);
            }
            // Comes after the copies and in the same transaction, so a failure leaves the labour
            // lines on the goods document.
            b.executaPreparada(QStringLiteral("DELETE FROM Notai") + OndeDocumentoNota + QStringLiteral(" AND Num_Item > 1000"),
                               valoresChaveNota(b, k));
        } else {
            b.executaPreparada(QStringLiteral("DELETE FROM Notai") + OndeDocumentoNota + QStringLiteral(" AND Num_Item = 1"), valoresChaveNota(b, c));
            // The summary is a quantity of 1 at the labour total as unit price, with no
            // description and reduced code 0. The whole total also goes to BO_IPI.
            b.executaPreparada(insere + QStringLiteral("DESCR_PROD, QUANTIDADE, PRECO_UNIT, BT_ICMS, BI_ICMS, BO_ICMS, "
                                                       "VLR_ICMS, BT_IPI, BI_IPI, BO_IPI, VLR_IPI, VLR_DESCIT) VALUES "
                                                       "(?, ?, ?, ?, ?, 1, ?, ?, 0, ?, '0100000000', 0, 'N', '  ', NULL, 1, "
                                                       "?, ?, 0, ?, ?, 0, 0, ?, 0, 0)"),
                               valoresChaveNota(b, c) + QVariantList{anoMes, parametro, depositoLinha, d(mo.total),
                                                          d(comIcms ? mo.total : Moeda()), d(comIcms ? Moeda() : mo.total),
                                                          d(comIcms ? mo.icms : Moeda()), d(mo.total)});
        }
        dialeto::liberaComACadeia(b, dono);
        tr.confirma();
    } catch (const std::exception& e) {
        // By now tr has gone out of scope without confirma, so the locks are released after the
        // transaction has ended.
        b.liberaTudo(dono);
        dialogos().erro(QString::fromUtf8(e.what()));
        dialogos().avisa(QString::fromUtf16(CompanheiraNaoGravada));
        return false;
    }
    b.liberaTudo(dono);
    return true;
}

} // namespace krav
