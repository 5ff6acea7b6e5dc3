/*
 * Spreads the quantity of a new item over the sizes registered for its product and turns the item
 * into one row per size used. RecebeGradeNota copies the open item, cancels it, loads the sizes
 * into a DistribuicaoGrade and runs the dialog over that list. The dialog stores the quantity box
 * in the list before it moves or confirms, and confirms only when the sum equals the typed
 * quantity. The rows before the last are then queued in the pending list, and the last is reopened
 * in insert for the item save. List, dialog and typed quantity are statics reused from item to
 * item, so they are refilled before each showing.
 */
#include "invoicing/itens/grade_nota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "invoicing/itens/gravacao_item.h"
#include "invoicing/itens/pendentes_item.h"

#include <QSqlQuery>

namespace krav {

// ---- the list ------------------------------------------------------------------

bool DistribuicaoGrade::carrega(const QStringList& tamanhos)
{
    tamanho_.fill(QString());
    quantidade_.fill(Moeda());
    // Only the first 40 sizes fit the arrays: with 41 given, total_ is 40 and the result is false,
    // but the list stays usable.
    total_ = int(qMin<qsizetype>(tamanhos.size(), kMaximo));
    for (int k = 0; k < total_; ++k)
        tamanho_[size_t(k)] = tamanhos[k];
    pos_ = 0;
    proximo_ = true;
    return tamanhos.size() <= kMaximo;
}

void DistribuicaoGrade::guarda(const QString& caixa)
{
    // A blank box keeps the stored quantity, so an entry is cleared by typing 0, not by emptying
    // the box.
    if (caixa.trimmed().isEmpty())
        return;
    if (decimais) {
        quantidade_[size_t(pos_)] = LeMoeda(caixa).value_or(Moeda());
        return;
    }
    // In whole-piece mode a text such as "2,5" fails the conversion and is stored as 0, not as 2.
    bool ok = false;
    const int q = caixa.trimmed().toInt(&ok);
    quantidade_[size_t(pos_)] = Moeda::deInteiro(ok ? q : 0);
}

QString DistribuicaoGrade::textoQuantidade() const
{
    const Moeda q = quantidade();
    return decimais ? FormatFloat(QStringLiteral("0.####"), q) : QString::number(qRound64(q.paraDouble()));
}

void DistribuicaoGrade::proximo()
{
    if (pos_ + 1 >= total_) {
        proximo_ = false;
        return;
    }
    ++pos_;
    // Compared with the capacity, not with total_: with 3 sizes the button is still on at the
    // third and goes off at the next press, while with 40 it goes off on reaching the last.
    proximo_ = pos_ + 1 < kMaximo;
}

void DistribuicaoGrade::anterior()
{
    if (pos_ > 0)
        --pos_;
    // Stepping back turns "Proximo" on again, since it may have gone off at the end of the list.
    proximo_ = true;
}

Moeda DistribuicaoGrade::soma() const
{
    Moeda s;
    // Stops at total_: for a product without sizes the box still writes to entry 0, but the sum
    // stays 0 and cannot match a positive quantity.
    for (int k = 0; k < total_; ++k)
        s += quantidade_[size_t(k)];
    return s;
}

std::vector<DistribuicaoGrade::Linha> DistribuicaoGrade::linhas() const
{
    std::vector<Linha> r;
    // Zero entries make no row: quantities 10, 0 and 5 give two rows.
    for (int k = 0; k < total_; ++k)
        if (quantidade_[size_t(k)] != Moeda())
            r.push_back({tamanho_[size_t(k)], quantidade_[size_t(k)]});
    return r;
}

// ---- the window ----------------------------------------------------------------

namespace {

CampoValores caixa(const char* nome, const char* rotulo, int maximo, bool leitura = false)
{
    CampoValores c{QString::fromLatin1(nome), QString::fromUtf8(rotulo), maximo};
    c.somenteLeitura = leitura;
    return c;
}

using campos::botao;

DistribuicaoGrade& distribuicao()
{
    // One instance for the program, because the static dialog's handlers keep a reference to it.
    static DistribuicaoGrade d;
    return d;
}

/// The typed item's quantity, which the sizes must add up to.
double& quantidadeDigitada()
{
    static double q = 0;
    return q;
}

// The item's fields the size rows take over; the tax bases and values go
// to the last row only.
const char* const kCopiados[] = {"Num_Nota", "Cod_Clifor", "Cod_Reduz", "Preco_Unit", "Descit_pv", "Cod_Deposi",
                                 "Cod_CCusto", "Descr_Prod", "Ano_Mes", "Parametro", "Sit_Tribut", "Aliq_Icms",
                                 "Unid_Pad", "Nat_Oper", "ComplNatOp"};
const char* const kImpostos[] = {"Bt_ICMS", "Bi_ICMS", "Bo_ICMS", "Bt_IPI", "Bi_IPI", "Bo_Ipi", "Vlr_Ipi", "Vlr_Creipi",
                                 "Vlr_Icms"};
// Key fields the item shares with its extension row. They are rewritten on the reopened extension
// row, because the last size has another item number than the typed one.
const QStringList kChave = {QStringLiteral("Filial"),     QStringLiteral("Num_Nota"),   QStringLiteral("Tipo_Nota"),
                            QStringLiteral("Cod_Clifor"), QStringLiteral("DT_ENTRADA"), QStringLiteral("Num_Item")};

QStringList tamanhosDoProduto(Banco& b, int filial, int codReduz)
{
    b.garanteTabela(QStringLiteral("Tamanho"));
    // Asks for one size more than the list holds, so that carrega can tell a full list of 40 from
    // one that was cut.
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT Tamanho FROM Tamanho WHERE Filial = ? AND Cod_Reduz = ? "
                                                    "ORDER BY Tamanho LIMIT %1")
                                         .arg(DistribuicaoGrade::kMaximo + 1),
                                     {filial, codReduz});
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    return r;
}

bool editando(const DataSet& ds) { return ds.State() == dsEdit || ds.State() == dsInsert; }

} // namespace

DialogoValores DialogoDistribuicaoGrade(const QString& classe, const QString& titulo, DistribuicaoGrade& gr,
                                        std::function<bool(const DistribuicaoGrade&)> fecha)
{
    DialogoValores g(classe, titulo,
                     {caixa("Edit1", "Tamanho", 4, true), caixa("Edit2", "Quantidade", 9), botao("btnAnterior", "Anterior"),
                      botao("btnProximo", "Proximo"), botao("btnCancelar", "Cancelar", true)},
                     QStringLiteral("Gravar"));
    // The box belongs to the entry shown, so it is stored before the position moves; the other way
    // round, the quantity would land on the neighbouring size. A change in another field stores
    // the box and leaves the display alone.
    g.aoMudar = [&gr](DialogoValores& d, const QString& campo) {
        gr.guarda(d.valor(QStringLiteral("Edit2")));
        if (campo == QLatin1String("btnProximo"))
            gr.proximo();
        else if (campo == QLatin1String("btnAnterior"))
            gr.anterior();
        else
            return;
        mostraEntradaGrade(d, gr);
    };
    g.aoConfirmar = [&gr, fecha = std::move(fecha)](DialogoValores& d) -> std::optional<QString> {
        // The quantity still in the box is stored first, or the last size typed would be missing
        // from the sum.
        gr.guarda(d.valor(QStringLiteral("Edit2")));
        if (!fecha(gr))
            return QStringLiteral("Edit2");
        return std::nullopt;
    };
    return g;
}

void mostraEntradaGrade(DialogoValores& d, const DistribuicaoGrade& g)
{
    d.define(QStringLiteral("Edit1"), g.tamanho());
    d.define(QStringLiteral("Edit2"), g.textoQuantidade());
    d.habilitaCampo(QStringLiteral("btnAnterior"), g.anteriorHabilitado());
    d.habilitaCampo(QStringLiteral("btnProximo"), g.proximoHabilitado());
    d.focoInicial = QStringLiteral("Edit2");
}

DialogoValores& dialogoGrade()
{
    static DialogoValores d = DialogoDistribuicaoGrade(
        QStringLiteral("TfoRecebeGradeNota"), QStringLiteral("Distribuição da Grade"), distribuicao(),
        [](const DistribuicaoGrade& gr) {
            // An exact comparison: a typed quantity of 10 closes with 4 + 6 and is refused with 4
            // + 5.
            if (quantidadeDigitada() - gr.soma().paraDouble() != 0) {
                dialogos().mostra(QStringLiteral(" Grade nao fecha: "));
                return false;
            }
            return true;
        });
    return d;
}

bool RecebeGradeNota()
{
    PendentesItem& pendentes = pendentesItem();
    if (pendentes.gradeDistribuida)
        return true;
    TDMMovPed& m = DMMovPed();
    Table& itens = m.TNotai;
    Table& ext = m.TNotai_3;
    Table& notas = m.TNotas;
    auto i = [&](const char* nome) -> Field& { return itens.FieldByName(QString::fromLatin1(nome)); };

    // The typed item is copied, then withdrawn: it comes back only as sizes.
    QVariantMap copia;
    for (const char* k : kCopiados)
        copia.insert(QString::fromLatin1(k), i(k).Value());
    QVariantMap impostos;
    for (const char* k : kImpostos)
        impostos.insert(QString::fromLatin1(k), i(k).Value());
    const int primeiro = int(i("Num_Item").AsInteger());
    const int produto = int(i("Cod_Reduz").AsInteger());
    // Number, product and quantity are read here because the Cancel below discards the row they
    // come from.
    quantidadeDigitada() = i("Quantidade").AsFloat();
    QVariantMap extensao;
    // The extension row is copied only while it is open for editing; otherwise extensao stays
    // empty and no extension row is reopened at the end.
    if (editando(ext))
        extensao = valoresDaLinha(ext, kChave);
    try {
        // A failure to cancel the extension row must not keep the item itself from being
        // withdrawn.
        ext.Cancel();
    } catch (...) {
    }
    itens.Cancel();

    const int filial = contexto().FilialAtual;
    // Too many sizes only bring a message; the dialog goes on with the first 40.
    if (!distribuicao().carrega(tamanhosDoProduto(itens.banco(), filial, produto)))
        dialogos().mostra(QStringLiteral("Grade com mais de 40 posicoes"));
    DialogoValores& d = dialogoGrade();
    mostraEntradaGrade(d, distribuicao());
    if (!d.mostra()) {
        // The typed item is gone, and what its dialogs added with it.
        pendentes.limpa(&itens.banco());
        return false;
    }

    // One row per size with a quantity, numbered on from the typed item.
    const std::vector<DistribuicaoGrade::Linha> linhas = distribuicao().linhas();
    std::vector<QVariantMap> rows;
    int numero = primeiro;
    for (const DistribuicaoGrade::Linha& l : linhas) {
        QVariantMap r = copia;
        r[QStringLiteral("Filial")] = filial;
        r[QStringLiteral("Tipo_Nota")] = notas[QStringLiteral("Tipo_Nota")].Value();
        r[QStringLiteral("DT_ENTRADA")] = notas[QStringLiteral("DT_ENTRADA")].Value();
        r[QStringLiteral("Tamanho")] = l.tamanho;
        r[QStringLiteral("QUANTIDADE")] = l.quantidade.paraDouble();
        // Typed item 5 spread over three sizes becomes items 5, 6 and 7.
        r[QStringLiteral("Num_Item")] = numero++;
        for (const char* k : kImpostos)
            r[QString::fromLatin1(k)] = 0.0;
        r[QStringLiteral("Vlr_Descit")] = 0.0;
        rows.push_back(r);
    }
    // Written as k + 1 < size() because size() - 1 would wrap around on an empty list.
    for (size_t k = 0; k + 1 < rows.size(); ++k)
        pendentes.grade.push_back({rows[k], extensao, 0});
    // The last row stays open for the item save, with the whole item's
    // taxes and its own copy of the extension row.
    QVariantMap ultima = rows.back();
    // Overwrites the zeros set above, so the item's taxes are counted once over its size rows.
    // Vlr_Descit is not among these fields and stays 0 here too.
    for (auto it = impostos.cbegin(); it != impostos.cend(); ++it)
        ultima[it.key()] = it.value();
    itens.Append();
    for (auto it = ultima.cbegin(); it != ultima.cend(); ++it)
        itens.FieldByName(it.key()).SetValue(it.value());
    if (!extensao.isEmpty()) {
        ext.Append();
        for (auto it = extensao.cbegin(); it != extensao.cend(); ++it)
            ext.FieldByName(it.key()).SetValue(it.value());
        for (const QString& k : kChave)
            ext.FieldByName(k).SetValue(ultima.value(k));
    }
    // Keeps a repeated save of the same open item from spreading its last row a second time.
    pendentes.gradeDistribuida = true;
    return true;
}

// The item save's grid, unless a screen plugs in another.
bool DialogosItemNota::gradeTamanhos() { return RecebeGradeNota(); }

} // namespace krav
