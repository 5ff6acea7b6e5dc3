/*
 * Edits the import data of one invoice item in a dialog bound to that item's row. The row's values
 * are loaded into text boxes, may be replaced by those of another item, and are read back into a
 * map of field values on confirmation. That map is then either posted to the row at once or parked
 * in `pendentesItem()`, depending on whether the item is already stored. Nothing typed reaches the
 * row before confirmation, and closing the window cancels whatever the row still has open.
 */
#include "invoicing/impostos/TfoMovFatura_mt_dados_imp_item.h"

#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/itens/pendentes_item.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/itens/gravacao_item.h"
#include "services/registro.h"

#include <QSqlQuery>
#include <QVariantMap>

namespace krav {

// One entry ties a box to its column; the flag marks the dates, which need their own conversion.
// Loading, searching, checking and reading back all loop over this table, so a new field needs an
// entry here and a box of the same name in `dialogoImportacao`.
const std::array<CampoImportacao, 10> CamposImportacao = {{
    {"Dbe_NumDoc", "Ndi", false},
    {"Dbe_DataDoc", "Ddi", true},
    {"Dbe_local", "Xlocdesemb", false},
    {"Dbe_uf", "Ufdesemb", false},
    {"Dbe_dataDesemb", "Ddesemb", true},
    {"Dbe_CodExportador", "Cexportador", false},
    {"Dbe_numAdi", "NAdic", false},
    {"DbeNumSeqAdi", "NSeqAdic", false},
    {"DbeValDesc", "VDescDi", false},
    {"DbeFabEstrang", "Cfabricante", false},
}};

// Used as the condition that enables "Gravar". Boxes are trimmed first, so one holding only spaces
// counts as empty, while "0" counts as filled.
bool importacaoCompleta(const DialogoValores& d)
{
    for (const CampoImportacao& c : CamposImportacao)
        if (d.valor(QLatin1String(c.caixa)).trimmed().isEmpty())
            return false;
    return true;
}

namespace {

// The order matters: `buscaDados` takes the first five as the document's key and puts the typed
// item number in sixth place. All seven travel with the values that wait for an unsaved item.
const char* const kChave[] = {"Filial", "Num_nota", "Tipo_nota", "Cod_clifor", "Dt_entrada", "Num_item", "Cod_reduz"};

// The box names must match `CamposImportacao` and the names tested in the callbacks, because boxes
// are found by name. The three extra buttons are entries of the same list and reach `aoMudar`
// under their own names.
DialogoValores dialogoImportacao()
{
    return DialogoValores(QStringLiteral("TfoMovFatura_mt_dados_imp_item"),
                            QStringLiteral("Manutenção de dados de importação do item :"),
                            {
                                {QStringLiteral("Cod_reduz"), QStringLiteral("Produto :"), 0, false, {}, true, true},
                                {QStringLiteral("DESCR_PROD"), QString(), 0, false, {}, true, true},
                                {QStringLiteral("Dbe_NumDoc"), QStringLiteral("Número do documento :"), 12},
                                {QStringLiteral("Dbe_DataDoc"), QStringLiteral("Data do documento :"), 10},
                                {QStringLiteral("Dbe_local"), QStringLiteral("Local do desembaraço :"), 60},
                                {QStringLiteral("Dbe_uf"), QStringLiteral("UF do desembaraço :"), 2},
                                {QStringLiteral("Dbe_dataDesemb"), QStringLiteral("Data do desembaraço :"), 10},
                                {QStringLiteral("Dbe_CodExportador"), QStringLiteral("Código do exportador :"), 60},
                                {QStringLiteral("Dbe_numAdi"), QStringLiteral("Número da adição :"), 3},
                                {QStringLiteral("DbeNumSeqAdi"), QStringLiteral("Sequência na adição :"), 3},
                                {QStringLiteral("DbeValDesc"), QStringLiteral("Valor desconto na DI"), 0},
                                {QStringLiteral("DbeFabEstrang"), QStringLiteral("Código do fabricante estrangeiro"), 60},
                                {QStringLiteral("Dt_manutencao"), QStringLiteral("Última manutenção :"), 0, false, {}, true,
                                 true},
                                {QStringLiteral("BitBtn3"), QStringLiteral("Buscar Dados"), 0, false, {}, true, false,
                                 false, true},
                                {QStringLiteral("BitBtn1"), QStringLiteral("Apagar"), 0, false, {}, true, false, false,
                                 true},
                                {QStringLiteral("BitBtn2"), QStringLiteral("Cancelar"), 0, false, {}, true, false, false,
                                 true},
                            },
                            QStringLiteral("Gravar"));
}

// Turns a stored value into box text. Null and invalid dates both give an empty box, which keeps
// "Gravar" disabled until it is filled.
QString textoCampo(Field& f, bool data)
{
    if (f.IsNull())
        return QString();
    if (data)
        return f.AsDate().isValid() ? f.AsDate().toString(QStringLiteral("dd/MM/yyyy")) : QString();
    if (f.FieldName().compare(QLatin1String("VDescDi"), Qt::CaseInsensitive) == 0)
        return FloatToStr(f.AsFloat());
    return f.AsString();
}

/// "Buscar Dados": the row of the typed item of the same document, only on
/// an exact key.
void buscaDados(DialogoValores& d, Table& imp)
{
    if (dialogos().confirma(QStringLiteral("Deseja buscar os dados de importação de outro item?")) != Botao::Sim)
        return;
    const std::optional<QString> resposta =
        dialogos().entrada(QStringLiteral("Digite numero do item"), QStringLiteral("Numero :"), QStringLiteral("1"), false);
    if (!resposta || resposta->trimmed().isEmpty())
        return;
    // Text that is not an integer is reported and ends the search with the boxes untouched.
    const std::optional<qint64> item = LeInteiro(*resposta);
    if (!item) {
        dialogos().erro(QStringLiteral("Número de item inválido: ") + *resposta);
        return;
    }
    Banco& b = imp.banco();
    QString colunas;
    // The columns are listed in table order, so result column k belongs to entry k when the row is
    // read below.
    for (const CampoImportacao& c : CamposImportacao)
        colunas += (colunas.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(c.campo);
    QVariantList chave;
    // Only the five document fields come from the current row. `Cod_reduz` is left out of the
    // search because the other item may be a different product.
    for (int k = 0; k < 5; ++k)
        chave << b.paraMotor(imp[QLatin1String(kChave[k])].Value());
    chave << *item;
    bool achou = false;
    QStringList valores;
    b.garanteTabela(QStringLiteral("Nfe_notai_imp"));
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT %1 FROM Nfe_notai_imp WHERE Filial = ? AND Num_nota = ? AND "
                                                    "Tipo_nota = ? AND Cod_clifor = ? AND Dt_entrada = ? AND Num_item = ?")
                                         .arg(colunas),
                                     chave);
    if (q.next()) {
        achou = true;
        for (int k = 0; k < int(CamposImportacao.size()); ++k) {
            const CampoImportacao& c = CamposImportacao[size_t(k)];
            const QVariant v = q.value(k);
            if (v.isNull())
                valores << QString();
            else if (c.data)
                valores << Banco::doMotor(v, TipoCampo::Date).toDate().toString(QStringLiteral("dd/MM/yyyy"));
            else if (QLatin1String(c.campo) == QLatin1String("VDescDi"))
                valores << FloatToStr(v.toDouble());
            else
                valores << v.toString();
        }
    }
    // When no row matches, the function returns without a message and what was typed stays.
    if (!achou)
        return;
    // A match replaces all ten boxes, including with empty text where the source column is null.
    // The row itself is not touched; the copied values still have to be confirmed.
    for (int k = 0; k < int(CamposImportacao.size()); ++k)
        d.define(QLatin1String(CamposImportacao[size_t(k)].caixa), valores[k]);
}

/// The boxes into the row's values; the box to go back to when one does
/// not read.
std::optional<QString> leCaixas(const DialogoValores& d, QVariantMap& valores)
{
    for (const CampoImportacao& c : CamposImportacao) {
        const QString t = d.valor(QLatin1String(c.caixa)).trimmed();
        QVariant v = t;
        if (c.data) {
            // An empty date is accepted as an invalid `QDate`, which becomes a typed null below.
            // Only text that fails to parse sends the user back to the box.
            const std::optional<QDate> data = t.isEmpty() ? std::optional<QDate>(QDate()) : LeData(t);
            if (!data) {
                dialogos().erro(QStringLiteral("Data inválida: ") + t);
                return QLatin1String(c.caixa);
            }
            v = data->isValid() ? QVariant(*data) : QVariant(QMetaType(QMetaType::QDate));
        } else if (QLatin1String(c.campo) == QLatin1String("VDescDi")) {
            // An empty discount is read as 0, not as null.
            const std::optional<double> x = t.isEmpty() ? std::optional<double>(0.0) : LeNumero(t);
            if (!x) {
                dialogos().erro(QStringLiteral("Valor inválido: ") + t);
                return QLatin1String(c.caixa);
            }
            v = *x;
        }
        valores.insert(QLatin1String(c.campo), v);
    }
    // The maintenance date is set to today on each save; its box only displays the previous one.
    valores.insert(QStringLiteral("Dt_manutencao"), QDate::currentDate());
    return std::nullopt;
}

} // namespace

bool MostraDadosImportacaoItem(Table& imp, const QString& descricaoProduto, bool itemGravado)
{
    DialogoValores d = dialogoImportacao();
    // Taken once, before the window opens, so the zero defaults depend on the state in which the
    // row was handed over.
    const bool editando = imp.State() == dsEdit || imp.State() == dsInsert;
    bool gravou = false;
    d.aoMostrar = [&](DialogoValores& x) {
        x.limpa();
        x.define(QStringLiteral("Cod_reduz"), imp[QStringLiteral("Cod_reduz")].AsString());
        x.define(QStringLiteral("DESCR_PROD"), descricaoProduto);
        x.define(QStringLiteral("Dt_manutencao"), textoCampo(imp[QStringLiteral("Dt_manutencao")], true));
        for (const CampoImportacao& c : CamposImportacao)
            x.define(QLatin1String(c.caixa), textoCampo(imp[QLatin1String(c.campo)], c.data));
        // These three boxes start at "0" when empty, so they already satisfy `importacaoCompleta`
        // and the user need not fill them in.
        if (editando)
            for (const char* caixa : {"DbeValDesc", "DbeFabEstrang", "Dbe_CodExportador"})
                if (x.valor(QLatin1String(caixa)).isEmpty())
                    x.define(QLatin1String(caixa), QStringLiteral("0"));
        x.focoInicial = QStringLiteral("Dbe_NumDoc");
    };
    d.okHabilitado = importacaoCompleta;
    d.aoMudar = [&](DialogoValores& x, const QString& campo) {
        if (campo == QLatin1String("BitBtn3")) {
            buscaDados(x, imp);
        } else if (campo == QLatin1String("BitBtn1")) {
            // "Apagar": the item's stored row, or the one waiting for it.
            pendentesItem().importacao.reset();
            // Must be read before `Cancel`, which ends the insert state. A row that was never
            // posted is only cancelled; a stored one is also deleted.
            const bool guardada = imp.State() != dsInsert;
            if (imp.State() == dsEdit || imp.State() == dsInsert)
                imp.Cancel();
            if (guardada && !imp.IsEmpty())
                imp.Delete();
            x.fecharJanela = true;
        } else if (campo == QLatin1String("BitBtn2")) {
            x.fecharJanela = true;
        }
    };
    // Returning a box name keeps the window open at that box; returning nothing lets it close.
    d.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        if (x.valor(QStringLiteral("Dbe_NumDoc")).trimmed().isEmpty()) {
            dialogos().erro(QStringLiteral("Campos em destaque devem ser preenchidos..."));
            return QStringLiteral("Dbe_NumDoc");
        }
        QVariantMap valores;
        if (std::optional<QString> volta = leCaixas(x, valores))
            return volta;
        // With the row in neither edit nor insert there is nothing to write to: the dialog closes
        // and the function returns false.
        if (imp.State() != dsEdit && imp.State() != dsInsert)
            return std::nullopt;
        // The values are copied together with the row's key, so they survive the `Cancel` that
        // `aoFechar` runs on the still open row.
        if (!itemGravado) {
            // Written by the item's own transaction, or never.
            for (const char* campo : kChave)
                valores.insert(QLatin1String(campo), imp[QLatin1String(campo)].Value());
            pendentesItem().importacao = valores;
            gravou = true;
            return std::nullopt;
        }
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            imp[it.key()].SetValue(it.value());
        // If the post fails, the window stays open and `gravou` stays false, so the user can
        // correct and retry or give up.
        if (!GravaRegistro(imp))
            return QStringLiteral("Dbe_NumDoc");
        gravou = true;
        return std::nullopt;
    };
    // After a successful post the row is no longer in edit or insert, so this does nothing then.
    d.aoFechar = [&](DialogoValores&, bool) {
        // Cancelled (or anything left unposted): the row's pending changes go.
        if (imp.State() == dsEdit || imp.State() == dsInsert)
            imp.Cancel();
    };
    // The callbacks hold references to this function's locals, and `gravou` is read right after,
    // so the window must be closed by the time this returns.
    d.mostra();
    return gravou;
}

// An item still being inserted counts as not stored, so its import data waits for the item's
// transaction. An item being edited already has its row, so its data is posted directly.
void DialogosItemNota::dadosImportacaoItem(Table& importacao)
{
    Table& item = DMMovPed().TNotai;
    MostraDadosImportacaoItem(importacao, item[QStringLiteral("DESCR_PROD")].AsString(), item.State() != dsInsert);
}

} // namespace krav
