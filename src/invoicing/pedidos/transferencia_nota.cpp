#include "invoicing/pedidos/transferencia_nota.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "core/nome_literal.h"
#include "data/banco.h"
#include "data/campo_por_literal.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/lugar_por_literal.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/resultado.h"
#include "data/sem_valor.h"
#include "data/travas_adotadas.h"
#include "invoicing/itens/gravacao_item.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/gravacao/travas_registros.h"
#include "products/saldo_estoque.h"
#include "services/falha_gravacao.h"
#include "services/parametros.h"
#include "services/registro.h"
#include "registries/nome_clifor.h"

#include <QSqlQuery>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace krav {

/// What the transfer reads of an order size row, as the engine gave it
/// (the columns of kColunasOrdem): a pass reads dozens, each field many
/// times, so they are kept by place and not in a map by name.
struct LinhaOrdem {
    QVariant numItem, tamanho, quantidade, entregue, cancelada, producao, saldo, preco, pecas, unidPreco, natOper, complNatOp,
        observacao;
    static LinhaOrdem de(const Resultado& r)
    {
        return {r.valor(0), r.valor(1), r.valor(2), r.valor(3), r.valor(4), r.valor(5),  r.valor(6),
                r.valor(7), r.valor(8), r.valor(9), r.valor(10), r.valor(11), r.valor(12)};
    }
};

bool& IncluindoItemPedido()
{
    static bool incluindo = false;
    return incluindo;
}

namespace {

const QString kPedido = QStringLiteral("PEDIDO");
const QString kGrade = QStringLiteral("GRADE");

/// Taxes of a line: held from the template, zeroed on all its rows but the
/// last, which gets them back.
const char* const kImpostosGuardados[] = {"BT_ICMS", "BI_ICMS", "BO_ICMS", "BT_IPI", "BI_IPI", "BO_IPI", "Bt_Substit",
                                          "VLR_IPI", "VLR_CREIPI", "VLR_ICMS", "Vlr_IcmSub", "AliquotaIPI"};
const char* const kImpostosZerados[] = {"BT_ICMS", "BI_ICMS", "BO_ICMS", "BT_IPI", "BI_IPI", "BO_IPI",
                                        "VLR_IPI", "VLR_CREIPI", "VLR_ICMS", "Bt_Substit", "Vlr_IcmSub"};

bool umDe(int v, std::initializer_list<int> lista)
{
    for (int x : lista)
        if (v == x)
            return true;
    return false;
}

double r4(double v) { return ArredondaAbnt(4, v); }
double r2(double v) { return ArredondaAbnt(2, v); }

QVariant de(const LinhaPedido& l, const char* campo) { return l.value(nomeLiteral(campo)); }

/// The columns of one order line by their place in its map. The picker's
/// rows of one read share their names' texts, so a name found at a place is
/// found there on the next line without a search of the map: the place is
/// trusted only while it holds the very text found there before (see
/// lugarPorLiteral); a line of other names is searched as `de` does.
class ColunasDaLinha {
public:
    explicit ColunasDaLinha(const LinhaPedido& l) : linha_(l)
    {
        entradas_.reserve(size_t(l.size()));
        for (auto it = l.cbegin(); it != l.cend(); ++it)
            entradas_.push_back({&it.key(), &it.value()});
    }

    /// The line's own value (it lives as long as the line), or none.
    const QVariant& operator()(const char* campo) const
    {
        static const char marca = 0; // every line's slots are one list's
        static const QVariant nenhum;
        LugarPorLiteral& l = lugarPorLiteral(&marca, campo);
        if (l.de(&marca, campo, int(entradas_.size())) && l.mesmoTexto(*entradas_[size_t(l.lugar)].first))
            return *entradas_[size_t(l.lugar)].second;
        const auto it = linha_.constFind(nomeLiteral(campo));
        if (it == linha_.cend())
            return nenhum;
        for (size_t k = 0; k < entradas_.size(); ++k)
            if (entradas_[k].first == &it.key()) {
                l = LugarPorLiteral{&marca, campo, int(k), it.key()};
                break;
            }
        return it.value();
    }

private:
    const LinhaPedido& linha_;
    std::vector<std::pair<const QString*, const QVariant*>> entradas_;
};

/// A row's data fields by name, in the cursor's order: the names shared by
/// the rows of one layout, the values a copy of the row (calculated fields
/// left out).
struct Valores {
    std::shared_ptr<const std::vector<QString>> nomes;
    DataSet::Registro valores;
    size_t size() const { return nomes ? nomes->size() : 0; }
    const QString& nome(size_t k) const { return (*nomes)[k]; }
};

/// The data fields' names of `ds`, made again only when its fields are no
/// longer those `guardados` was made from (a name kept holds its buffer,
/// so a field declared anew never shares its address).
std::shared_ptr<const std::vector<QString>> nomesDados(DataSet& ds, std::shared_ptr<const std::vector<QString>>& guardados)
{
    int n = 0;
    while (n < ds.FieldCount() && !ds.Fields(n).Calculated())
        ++n;
    bool valem = guardados && int(guardados->size()) == n;
    for (int k = 0; k < n && valem; ++k)
        valem = (*guardados)[size_t(k)].constData() == ds.Fields(k).FieldName().constData()
                && (*guardados)[size_t(k)].size() == ds.Fields(k).FieldName().size();
    if (!valem) {
        auto nomes = std::make_shared<std::vector<QString>>();
        nomes->reserve(size_t(n));
        for (int k = 0; k < n; ++k)
            nomes->push_back(ds.Fields(k).FieldName());
        guardados = std::move(nomes);
    }
    return guardados;
}

/// The current row of `ds` as its fields read: the data fields lead the
/// cursor's fields and their slots, so the row is shared as it stands and
/// only a value its field would read otherwise (empty text, a typed null, a
/// field left out of a read) is taken from the field.
Valores retrato(DataSet& ds, std::shared_ptr<const std::vector<QString>>& nomes)
{
    Valores r;
    r.nomes = nomesDados(ds, nomes);
    r.valores = ds.registroDados();
    const int n = int(r.size());
    if (r.valores.size() < n)
        r.valores.resize(n);
    for (int k = 0; k < n; ++k) {
        const QVariant& v = std::as_const(r.valores)[k];
        const int tipo = tipoDoValor(v);
        if (tipo == 0)
            continue;
        if (semValor(v) || DataSet::naoLido(v) || (tipo == QMetaType::QString && static_cast<const QString*>(v.constData())->isEmpty()))
            r.valores[k] = ds.Fields(k).Value();
    }
    return r;
}

bool mesmoValor(const QVariant& a, const QVariant& b)
{
    if (a.metaType() != b.metaType())
        return false;
    const bool nulo = semValor(a);
    return nulo == semValor(b) && (nulo || a == b);
}

/// Sets the fields whose value differs: a field set to what it holds would
/// only run the cursor's calculated fields again (every field of a
/// template row, each time).
void aplica(DataSet& ds, const Valores& v)
{
    for (size_t k = 0; k < v.size(); ++k) {
        const QVariant& valor = v.valores[qsizetype(k)];
        Field& f = ds.FieldByName(v.nome(k));
        if (!mesmoValor(f.Value(), valor))
            f.SetValue(valor);
    }
}

/// aplica on a row `ds` has just appended. `campos`, kept by the caller for
/// rows of one shape, holds the field each name goes to and whether the
/// appended row holds it empty (the same for every row of a cursor of one
/// layout without handlers), so a row of a hundred fields is neither a
/// hundred look-ups by name nor a hundred empty fields read for nothing.
template <class CamposNovos>
void aplicaAoIncluir(DataSet& ds, const Valores& v, CamposNovos& campos)
{
    if (campos.nomes != v.nomes || campos.geracao != ds.geracaoCampos() || campos.campos.size() != v.size()) {
        CamposNovos novos;
        novos.nomes = v.nomes;
        novos.geracao = ds.geracaoCampos();
        novos.campos.reserve(v.size());
        novos.nulos.reserve(v.size());
        for (size_t k = 0; k < v.size(); ++k) {
            // A cursor of the template's own layout holds the field at the
            // same place: its name is the check, a search only otherwise.
            Field* lugar = int(k) < ds.FieldCount() ? &ds.Fields(int(k)) : nullptr;
            Field& f = lugar && lugar->FieldName() == v.nome(k) ? *lugar : ds.FieldByName(v.nome(k));
            novos.campos.push_back(&f);
            novos.nulos.push_back(f.IsNull() && !f.OnChange);
        }
        campos = std::move(novos);
    }
    for (size_t k = 0; k < v.size(); ++k) {
        const QVariant& valor = v.valores[qsizetype(k)];
        Field& f = *campos.campos[k];
        // A field empty on the new row differs from any value but none.
        if (campos.nulos[k]) {
            if (!semValor(valor))
                f.SetValue(valor);
            continue;
        }
        if (!mesmoValor(f.Value(), valor))
            f.SetValue(valor);
    }
}

/// The place of field `nome` in `v`, spelled as declared or in any case;
/// -1 when absent. Rows of one layout share their list of names, where a
/// name written in the code is found once (a row holds each field once, so
/// an exact match is the one the walk would find).
qsizetype lugarEm(const Valores& v, const char* nome)
{
    if (!v.nomes)
        return -1;
    const std::vector<QString>& nomes = *v.nomes;
    LugarPorLiteral& l = lugarPorLiteral(&nomes, nome);
    if (l.de(&nomes, nome, int(nomes.size())) && l.mesmoTexto(nomes[size_t(l.lugar)]))
        return l.lugar;
    const QLatin1String n(nome);
    for (size_t k = 0; k < nomes.size(); ++k)
        if (nomes[k] == n) {
            l = LugarPorLiteral{&nomes, nome, int(k), nomes[k]};
            return qsizetype(k);
        }
    for (size_t k = 0; k < nomes.size(); ++k)
        if (nomes[k].compare(n, Qt::CaseInsensitive) == 0)
            return qsizetype(k);
    return -1;
}

/// The row's own value of field `nome` (held while the row is), or none.
const QVariant& valorDe(const Valores& v, const char* nome)
{
    static const QVariant nenhum;
    const qsizetype k = lugarEm(v, nome);
    return k >= 0 ? v.valores[k] : nenhum;
}

void defineEm(Valores& v, const char* nome, const QVariant& valor)
{
    if (const qsizetype k = lugarEm(v, nome); k >= 0)
        v.valores[k] = valor;
}

} // namespace

namespace {

/// The columns every read of an order's size rows takes, in this order.
const char* const kColunasOrdem = "SELECT Num_Item, TAMANHO, QUANTIDADE, QT_ENTREGE, QT_CANCELA, QT_PRODUCAO, Saldo, "
                                  "PRECO_UNIT, Qtd_Pecas, UnidPreco, Nat_Oper, ComplNatOp, Observacao";

/// The statement reading the size rows of one line of an order by its key
/// (Filial, SISTEMA, Num_Pdcp, Cod_Clifor) and sequence.
const QString& textoLinhasDaOrdem(Banco& b)
{
    // The line's size rows by the order-line index, which holds the
    // sequence as its order expression: the same expression reaches the
    // index, and a row of no sequence is of none (a plain comparison of
    // the column beside it would turn the planner to the primary key). The
    // text is made once per engine, read once per line.
    thread_local std::array<QString, 2> feitos;
    QString& sql = feitos[b.sqlite() ? 0 : 1];
    if (sql.isEmpty())
        sql = QLatin1String(kColunasOrdem)
              + QStringLiteral(" FROM Pdcpi WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ? AND ")
              + expressaoOrdem(b, QStringLiteral("Sequencia"), TipoCampo::Smallint, true, false)
              + QStringLiteral(" = ? AND Sequencia IS NOT NULL ORDER BY Num_Item");
    return sql;
}

/// The size rows of one line of the order of key `chave` (Filial, SISTEMA,
/// Num_Pdcp, Cod_Clifor).
std::vector<LinhaPedido> linhasDaOrdemPelaChave(Banco& b, const QVariantList& chave, int sequencia)
{
    QVariantList valores = chave;
    valores << sequencia;
    return leLinhasPedido(b, {textoLinhasDaOrdem(b), valores});
}

/// linhasDaOrdemPelaChave's rows, as the transfer keeps them.
std::vector<LinhaOrdem> ordensDaLinha(Banco& b, const QVariantList& chave, int sequencia)
{
    QVariantList valores = chave;
    valores << sequencia;
    std::vector<LinhaOrdem> r;
    Resultado q = rodaPreparada(b, textoLinhasDaOrdem(b), valores);
    while (q.proxima())
        r.push_back(LinhaOrdem::de(q));
    return r;
}

/// The size rows of the lines of sequences `de` to `ate` of the order of key
/// `chave`, by sequence, each in item order: one read for a pass's lines,
/// on the index the single line's read takes, with the same rule for a row
/// of no sequence.
std::map<int, std::vector<LinhaOrdem>> ordensDasLinhas(Banco& b, const QVariantList& chave, int de, int ate)
{
    thread_local std::array<QString, 2> feitos;
    QString& sql = feitos[b.sqlite() ? 0 : 1];
    if (sql.isEmpty()) {
        const QString seq = expressaoOrdem(b, QStringLiteral("Sequencia"), TipoCampo::Smallint, true, false);
        sql = QLatin1String(kColunasOrdem)
              + QStringLiteral(", Sequencia FROM Pdcpi WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ? AND ")
              + seq + QStringLiteral(" BETWEEN ? AND ? AND Sequencia IS NOT NULL ORDER BY ") + seq + QStringLiteral(", Num_Item");
    }
    QVariantList valores = chave;
    valores << de << ate;
    std::map<int, std::vector<LinhaOrdem>> r;
    Resultado q = rodaPreparada(b, sql, valores);
    while (q.proxima()) {
        // A sequence the engine holds as other than a whole number equals
        // no line's.
        bool ok = false;
        const double d = q.valor(13).toDouble(&ok);
        if (ok && d == double(qint64(d)))
            r[int(d)].push_back(LinhaOrdem::de(q));
    }
    return r;
}

} // namespace

std::vector<LinhaPedido> linhasDaOrdem(Banco& b, const LinhaPedido& pedido, int sequencia)
{
    return linhasDaOrdemPelaChave(b, {de(pedido, "FILIAL"), de(pedido, "SISTEMA"), de(pedido, "NUM_PDCP"), de(pedido, "COD_CLIFOR")},
                                  sequencia);
}

namespace {

/// The observation lines one order row carries into its invoice item.
QStringList observacoesDaLinha(Banco& b, const LinhaPedido& pedido, const LinhaOrdem& linha)
{
    QStringList r;
    const QString obs = linha.observacao.toString();
    if (!obs.trimmed().isEmpty())
        r << obs;
    b.garanteTabela(QStringLiteral("ObsPdcpi"));
    QSqlQuery q = b.executa(QStringLiteral("SELECT Observacao FROM ObsPdcpi WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND "
                                           "Cod_Clifor = ? AND Num_Item = ? ORDER BY Seq_Obs"),
                            {de(pedido, "FILIAL"), de(pedido, "SISTEMA"), de(pedido, "NUM_PDCP"), de(pedido, "COD_CLIFOR"),
                             linha.numItem});
    while (q.next())
        r << q.value(0).toString();
    return r;
}

/// A line computed for writing: the invoice row, the key of the order size
/// row it consumes (which may be absent) and the quantity in order units.
struct LinhaNota {
    Valores item;
    QVariantList chaveOrdem;
    double quantidadePedido = 0;
    QStringList observacoes;
    /// The size row's figures as the line read them (none on grid passes).
    std::optional<FigurasLinhaPedido> figuras;
};

void cancela(Table* t)
{
    if (t && t->emEdicao())
        t->Cancel();
}

} // namespace

namespace {

quint64 novoDonoTransferencia()
{
    static std::atomic<quint64> dono{0xC7000000ULL};
    return ++dono;
}

} // namespace

TravasLinhaPedido::TravasLinhaPedido(Banco& b) : b_(b), dono_(novoDonoTransferencia()) {}

TravasLinhaPedido::~TravasLinhaPedido() { libera(); }

void TravasLinhaPedido::libera()
{
    transacao_.reset();
    if (travadas_)
        b_.liberaRegistros(registros_, dono_);
    travadas_ = false;
}

void TravasLinhaPedido::pede(const Table& t, const QVariantList& chave) { registros_ << registroTrava(t, chave); }

bool TravasLinhaPedido::trava()
{
    travadas_ = travaRegistros(b_, registros_, dono_, &transacao_);
    return travadas_;
}

void TravasLinhaPedido::iniciaEscrita()
{
    if (!transacao_)
        transacao_ = std::make_unique<Transacao>(b_);
}

void TravasLinhaPedido::confirma()
{
    const bool comACadeia = dialeto::travasSaoLinhas(b_);
    dialeto::liberaComACadeia(b_, dono_);
    transacao_->confirma();
    transacao_.reset();
    // Rows of the database went with the commit: none is left to give back.
    if (comACadeia)
        travadas_ = false;
    libera();
}

void TravasLinhaPedido::adota(Table& t) const { adotaTravas(t, registros_); }

bool consomeLinhaPedido(Banco& b, const QVariantList& chave, double quantidade, bool grade, const QVariant& nota, const QVariant& data,
                        const std::optional<QVariant>& preco, const FigurasLinhaPedido* lidas)
{
    // The row's figures as they stand under the line's lock, then the
    // columns that change: two statements kept prepared, never the whole row.
    static const QString onde = QStringLiteral(" WHERE Filial = ? AND SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ? AND Num_Item = ?");
    static const QString le = QStringLiteral("SELECT QUANTIDADE, QT_ENTREGE, QT_CANCELA, Saldo FROM Pdcpi") + onde;
    static const QString grava = QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = ?, Saldo = ?, NotaFiscal = ?, DT_FATURA = ?") + onde;
    static const QString gravaComPreco =
        QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = ?, Saldo = ?, NotaFiscal = ?, DT_FATURA = ?, PRECO_UNIT = ?") + onde;
    // Written from the figures read before the lock while the row still
    // holds every one of them (a null equals nothing, so a row with one is
    // read again): what the read below would have found, one statement less.
    static const QString gravaSeIgual =
        grava + QStringLiteral(" AND QUANTIDADE = ? AND QT_ENTREGE = ? AND QT_CANCELA = ? AND Saldo = ?");
    const auto conta = [&](double qtd, double entregueAntes, double cancelada, double saldoAntes) {
        const double entregue = r4(entregueAntes + quantidade);
        const double saldo = grade ? r4(saldoAntes - quantidade) : r4(qtd - (entregue + cancelada));
        return QVariantList{entregue, saldo, b.paraMotor(nota, TipoCampo::Integer), b.paraMotor(data, TipoCampo::Date)};
    };
    if (lidas && !preco && !semValor(lidas->quantidade) && !semValor(lidas->entregue) && !semValor(lidas->cancelada)
        && !semValor(lidas->saldo)) {
        QVariantList valores = conta(realDoValor(lidas->quantidade), realDoValor(lidas->entregue), realDoValor(lidas->cancelada),
                                     realDoValor(lidas->saldo));
        valores.reserve(valores.size() + chave.size() + 4);
        valores << chave << lidas->quantidade << lidas->entregue << lidas->cancelada << lidas->saldo;
        if (rodaPreparada(b, gravaSeIgual, valores).afetadas() > 0)
            return true;
    }
    Resultado r = rodaPreparada(b, le, chave);
    if (!r.proxima())
        return false;
    QVariantList valores = conta(realDoValor(r.valor(0)), realDoValor(r.valor(1)), realDoValor(r.valor(2)), realDoValor(r.valor(3)));
    r.fecha();
    if (preco) {
        valores << b.paraMotor(*preco, TipoCampo::Float);
        rodaPreparada(b, gravaComPreco, valores + chave);
    } else {
        rodaPreparada(b, grava, valores + chave);
    }
    return true;
}

TransferenciaPedido::~TransferenciaPedido() = default;

TransferenciaPedido::TransferenciaPedido(MovFaturaLogica& logica)
    : lancaTamanhoSemAgregarValor(parametroTelaFatura(QStringLiteral("LancaItTamanhoSemAgrValor"))), logica_(logica)
{
}

void TransferenciaPedido::executa(const PassagemPedido& p)
{
    itensGravados.clear();
    valorGravado = Moeda();
    ufSubstituicao_.reset();
    obsItens_.reset();
    TDMMovPed& dm = logica_.moduloMovimento();
    Table& notas = dm.TNotas;
    const LinhaPedido& pedido = p.pedido;
    doPedido_ = {{de(pedido, "FILIAL"), de(pedido, "SISTEMA"), de(pedido, "NUM_PDCP"), de(pedido, "COD_CLIFOR")},
                 de(pedido, "ORDCOMPCLI"),
                 de(pedido, "COD_VEND2"),
                 de(pedido, "NAT_OPER"),
                 de(pedido, "COMPLNATOP")};
    if (inteiroDoValor(de(pedido, "ENDENTREGA")) > 0)
        logica_.EnderecoEntregaPedido = inteiroDoValor(de(pedido, "ENDENTREGA"));
    if (p.gravaVendedor && notas.emEdicao())
        notas[QStringLiteral("Cod_Vend1")].SetValue(de(pedido, "COD_VEND1"));

    {
        // The document's item summary, read once for the pass and kept
        // current by each line written, for the inclusion of the next.
        logica_.resumoDaPassagem = logica_.resumoItens();
        // A product row is wide and a line reads a handful of its fields:
        // the pass reads those (and the key) when seeking it, and any other
        // field asked on the way is read with its whole row and then kept
        // in the list. A cursor already reading a list of its own (the
        // item search's) keeps it; the whole row comes back after the pass.
        Table& produtos = dm.TEstProma;
        const bool listaDaPassagem = produtos.CamposLidos().isEmpty();
        if (listaDaPassagem)
            produtos.SetCamposLidos({QStringLiteral("CONVERSAO"), QStringLiteral("PER_COMIS1"), QStringLiteral("LISTA2"),
                                     QStringLiteral("LISTA3"), QStringLiteral("LISTA4"), QStringLiteral("LISTA5"),
                                     QStringLiteral("LISTA6"), QStringLiteral("Subst_Trib"), QStringLiteral("Producao")});
        struct Fim {
            MovFaturaLogica& l;
            Table& produtos;
            bool lista;
            ~Fim()
            {
                l.resumoDaPassagem.reset();
                if (lista)
                    produtos.SetCamposLidos({});
            }
        } fim{logica_, produtos, listaDaPassagem};
        // The lines of a whole order have their size rows read together; a
        // sequence met again in the pass is read afresh at its line.
        ordensDaPassagem_.clear();
        tomadasNaPassagem_.clear();
        faixaDaPassagem_.reset();
        if (p.modo == kPedido && p.linhas.size() > 1) {
            std::optional<int> menor, maior;
            for (const LinhaPedido& l : p.linhas) {
                if (inteiroDoValor(de(l, "NUM_PDCP")) == 0)
                    continue;
                const int s = inteiroDoValor(de(l, "SEQUENCIA"));
                menor = std::min(menor.value_or(s), s);
                maior = std::max(maior.value_or(s), s);
            }
            if (menor && *menor < *maior) {
                ordensDaPassagem_ = ordensDasLinhas(notas.banco(), doPedido_.chave, *menor, *maior);
                faixaDaPassagem_.emplace(*menor, *maior);
            }
        }
        struct Esquece {
            TransferenciaPedido& t;
            ~Esquece()
            {
                t.ordensDaPassagem_.clear();
                t.tomadasNaPassagem_.clear();
                t.faixaDaPassagem_.reset();
            }
        } esquece{*this};
        for (const LinhaPedido& l : p.linhas) {
            const ResultadoLinhaPedido r = transfereLinha(p, l);
            if (r != ResultadoLinhaPedido::Gravada && p.modo != kPedido)
                break;
        }
    }
    // The screen's items show the new rows once, after the last line.
    if (!itensGravados.isEmpty() && dm.TNotai.Active())
        dm.TNotai.Refresh();

    if (notas.emEdicao()) {
        notas[QStringLiteral("Desp_Financ")].SetValue(de(pedido, "DESP_FINANC"));
        notas[QStringLiteral("FRT_CIFFOB")].SetValue(de(pedido, "FRT_CIFFOB"));
    }
    if (p.modo == kPedido)
        observacoesDoPedido(p);

    // Every item written counts against the client's credit, not only the
    // last one.
    Banco& b = notas.banco();
    if (campoPorLiteral(DMFilial().TFilial, "FatLimCred").AsString() == QLatin1String("S") && !itensGravados.isEmpty()) {
        const QVariant limite = b.escalar(QStringLiteral("SELECT LIMITCRED FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                          {contexto().FilialAtual, notas[QStringLiteral("Cod_Clifor")].Value()});
        if (Moeda::deDouble(limite.toDouble()) < logica_.CreditoUtilizadoCliente + valorGravado)
            dialogos().mostra(QStringLiteral("LIMITE DE CREDITO ULTRAPASSADO"));
    }
    logica_.CreditoUtilizadoCliente += valorGravado;
}

void TransferenciaPedido::observacoesDoPedido(const PassagemPedido& p)
{
    Table& notas = logica_.moduloMovimento().TNotas;
    Banco& b = notas.banco();
    if (!LeParametroBooleano(b, QString::number(contexto().FilialAtual), QStringLiteral("TransportaObsPedidoParaNf")))
        return;
    QStringList linhas;
    for (const char* c : {"OBSER1", "OBSER2"})
        if (!de(p.pedido, c).toString().trimmed().isEmpty())
            linhas << de(p.pedido, c).toString();
    if (linhas.isEmpty())
        return;
    const QVariantList chave{notas[QStringLiteral("Filial")].Value(), notas[QStringLiteral("Cod_Clifor")].Value(),
                             notas[QStringLiteral("Num_Nota")].Value(),
                             b.paraMotor(QVariant(notas[QStringLiteral("DT_ENTRADA")].AsDate()), TipoCampo::Date)};
    b.garanteTabela(QStringLiteral("Obserfat"));
    // The numbers taken are read first: a failed insert would end a
    // PostgreSQL transaction.
    QList<int> tomados;
    QSqlQuery q = b.executa(QStringLiteral("SELECT Seq_Obs FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND "
                                           "DT_ENTRADA = ?"),
                            chave);
    while (q.next())
        tomados << q.value(0).toInt();
    try {
        Transacao tr(b);
        int seq = 0;
        for (const QString& l : linhas) {
            do
                ++seq;
            while (tomados.contains(seq));
            b.executa(QStringLiteral("INSERT INTO Obserfat (Filial, Cod_Clifor, Num_Nota, DT_ENTRADA, Seq_Obs, OBSERFAT) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      chave + QVariantList{seq, l.left(100)});
        }
        tr.confirma();
    } catch (const std::exception& e) {
        mostraFalhaGravacao(QStringLiteral("Obserfat"), e);
    }
}

ResultadoLinhaPedido TransferenciaPedido::transfereLinha(const PassagemPedido& p, const LinhaPedido& linha)
{
    using R = ResultadoLinhaPedido;
    Contexto& ctx = contexto();
    const int fat = ctx.FatModNf;
    TDMMovPed& dm = logica_.moduloMovimento();
    Table& notas = dm.TNotas;
    Table& itens = dm.TNotai;
    Table& produtos = dm.TEstProma;
    Banco& b = notas.banco();
    const LinhaPedido& pedido = p.pedido;
    const bool grade = p.modo == kGrade;
    auto n = [&](const char* c) -> Field& { return campoPorLiteral(notas, c); };
    auto i = [&](const char* c) -> Field& { return campoPorLiteral(itens, c); };
    auto pr = [&](const char* c) -> Field& { return campoPorLiteral(produtos, c); };
    const ColunasDaLinha daLinha(linha);

    // the line's own checks
    if (p.modo == kPedido && inteiroDoValor(daLinha("NUM_PDCP")) == 0)
        return R::Pulada;
    const int sequencia = inteiroDoValor(daLinha("SEQUENCIA"));
    // Values read again and again below, each a look-up in the row's map.
    const QVariant codReduz = daLinha("COD_REDUZ");
    const DoPedido& dp = doPedido_;
    const QVariant& numPdcp = dp.chave[2];
    std::vector<LinhaOrdem> ordem;
    if (faixaDaPassagem_ && faixaDaPassagem_->first <= sequencia && sequencia <= faixaDaPassagem_->second
        && tomadasNaPassagem_.insert(sequencia).second) {
        // Read with the pass's lines (no row there: none to read now).
        if (auto lidas = ordensDaPassagem_.find(sequencia); lidas != ordensDaPassagem_.end()) {
            ordem = std::move(lidas->second);
            ordensDaPassagem_.erase(lidas);
        }
    } else {
        ordem = ordensDaLinha(b, dp.chave, sequencia);
    }
    if (ordem.empty())
        return R::Pulada;
    const LinhaOrdem& primeira = ordem.front();
    auto dbl = [&](const char* c) { return realDoValor(daLinha(c)); };
    auto cauda = [&] {
        return QStringLiteral("\n\nPedido %1 - Item : %2 - Produto : %3")
            .arg(numPdcp.toString(), QString::number(sequencia), codReduz.toString());
    };
    if (fat == 95 && realDoValor(primeira.producao) - (realDoValor(primeira.entregue) + realDoValor(primeira.cancelada)) <= 0) {
        dialogos().mostra(QStringLiteral("Item: %1 com produção zerada").arg(sequencia));
        return R::Pulada;
    }
    if (realDoValor(primeira.entregue) < 0) {
        dialogos().erro(QStringLiteral("Item do pedido com quantidade entregue zerada : conferir o item pois não pode ser utilizado... "
                                       "provavelmente o saldo também está incorreto...") + cauda());
        return R::Pulada;
    }
    if (realDoValor(primeira.saldo) > realDoValor(primeira.quantidade)) {
        dialogos().erro(QStringLiteral("O item abaixo não será faturado pois aparentemente está com problema : O SALDO é maior que a "
                                       "QUANTIDADE... favor conferir e tentar novamenteo...") + cauda());
        return R::Pulada;
    }

    // the template, opened by the screen's own inclusion
    {
        IncluindoItemPedido() = true;
        struct Fim {
            ~Fim() { IncluindoItemPedido() = false; }
        } fim;
        logica_.ListaBotaoIncluirClick(OrigemItem::PedidoParcial);
    }
    if (itens.State() != dsInsert)
        return R::Pulada;
    struct Modelo {
        TDMMovPed& dm;
        ~Modelo()
        {
            cancela(&dm.TNotai_3);
            cancela(&dm.TNotai);
        }
    } modelo{dm};

    // stock
    const double quantidadeLinha = grade ? p.totalGrade.paraDouble() : dbl("SALDO");
    if (campoPorLiteral(DMFilial().TFilial, "BloqSldNeg").AsString() == QLatin1String("S")) {
        i("QUANTIDADE").SetAsFloat(quantidadeLinha);
        const QDate hoje = logica_.hoje ? logica_.hoje() : QDate::currentDate();
        const Moeda saldo = SaldoEstoque(dm.TSldProd, hoje.toString(QStringLiteral("yyyyMM")), inteiroDoValor(codReduz), {}, 1);
        if (Moeda::deDouble(quantidadeLinha) > saldo) {
            dialogos().mostra(QStringLiteral("Produto sem saldo: ") + Format(QStringLiteral("%12.2f"), {saldo}));
            if (!logica_.autorizaSenha || !logica_.autorizaSenha(127))
                return R::Pulada;
        }
    }
    // the product
    if (!produtos.Active())
        produtos.Open();
    if (!produtos.Locate(QStringLiteral("Filial;Cod_Reduz"), {ctx.FilialAtual, codReduz}))
        return R::Pulada;
    if (fat == 7) {
        const QString nivel = pr("Nivel1").AsString();
        const QString aviso = nivel == QLatin1String("00") ? QStringLiteral("O produto selecionado é produto pronto.")
                              : nivel == QLatin1String("02") ? QStringLiteral("O produto selecionado é matéria prima.")
                                                             : QString();
        if (!aviso.isEmpty()) {
            dialogos().mostra(aviso);
            if (!logica_.autorizaSenha || !logica_.autorizaSenha(208))
                return R::Pulada;
        }
    }
    // CFOP
    {
        const bool doCabecalho = fat == 121;
        const QVariant nat = doCabecalho ? n("Nat_Oper").Value() : dp.natOper;
        const QVariant complemento = doCabecalho ? n("COMPLNATOP").Value() : dp.complNatOp;
        Table& natureza = dm.TNatuOper;
        const bool achouNatureza = logica_.posicionaNaPassagem(natureza, {"Cod_NatOpe", "COMPLNATOP"}, {nat, complemento.toString()});
        // The client's state, read once per pass.
        if (!ufSubstituicao_)
            ufSubstituicao_ = b.escalar(QStringLiteral("SELECT e.Subst_Trib FROM Clifor c JOIN Estado e ON e.ESTADO = c.ESTADO "
                                                       "WHERE c.Filial = ? AND c.Cod_Clifor = ?"),
                                        {ctx.FilialAtual, n("Cod_Clifor").Value()})
                                  .toBool();
        const bool ufSubst = *ufSubstituicao_;
        if (achouNatureza && pr("Subst_Trib").AsString() == QLatin1String("S") && ufSubst &&
            natureza[QStringLiteral("Nat_Subst")].AsInteger() > 0) {
            i("Nat_Oper").SetValue(natureza[QStringLiteral("Nat_Subst")].Value());
            i("ComplNatOp").SetValue(natureza[QStringLiteral("ComplSubst")].Value());
        }
        const int natItem = int(i("Nat_Oper").AsInteger());
        if (fat != 150 && pr("Producao").AsString() == QLatin1String("S") && umDe(natItem, {5102, 6102, 7102}))
            i("Nat_Oper").SetAsInteger(natItem - 1);
    }
    // the client's order number on the header
    const QString ocCliente = dp.ordCompCli.toString().trimmed();
    if (!ocCliente.isEmpty() && notas.emEdicao()) {
        QString oc = n("OC_DOCLIE").AsString();
        if (!oc.contains(ocCliente)) {
            oc = oc.isEmpty() ? ocCliente : oc + QLatin1Char('/') + ocCliente;
            n("OC_DOCLIE").SetAsString(oc.left(50));
        }
    }
    // the template's values
    if (umDe(fat, {95, 131}))
        i("COD_VENDA").SetAsString(QStringLiteral("1"));
    i("Cod_Reduz").SetValue(codReduz);
    double preco = r4(dbl("PRECO_UNIT"));
    if (fat == 8)
        preco = r4(p.preco.paraDouble());
    if (fat == 172)
        preco = r2(realDoValor(primeira.preco));
    i("PRECO_UNIT").SetAsFloat(preco);
    QString descricao = p.descricao.trimmed().isEmpty() ? daLinha("DESCR_PROD").toString() : p.descricao;
    if (fat == 198) {
        const QString ref = pr("REFERENCIA").AsString().trimmed();
        if (!ref.isEmpty() && !descricao.contains(QStringLiteral("Ref : ") + ref))
            descricao = pr("NOME1").AsString() + QStringLiteral(" Ref : ") + ref;
    }
    i("DESCR_PROD").SetAsString(descricao);
    i("Cod_Vend2").SetValue(dp.codVend2);
    i("VLR_DESCIT").SetValue(daLinha("VLR_DESCIT"));
    i("DESCIT_PV").SetValue(daLinha("DES_PR_VLR"));
    // The order row's columns come spelt in capitals; both spellings are
    // written here so no name is made anew for every line.
    static const char* const kDaLinha[][2] = {{"Cod_Deposi", "COD_DEPOSI"}, {"COD_CCUSTO", "COD_CCUSTO"}, {"Formula", "FORMULA"},
                                              {"Unid_Pad", "UNID_PAD"},     {"Lista2", "LISTA2"},         {"DifIcms", "DIFICMS"},
                                              {"Cod_Embal", "COD_EMBAL"},   {"QTD_PECAS", "QTD_PECAS"},   {"UnidPreco", "UNIDPRECO"}};
    for (const auto& c : kDaLinha)
        i(c[0]).SetValue(daLinha(c[1]));
    if (daLinha("CALCICMIPI").toString() == QLatin1String("S"))
        i("CalcIcmIpi").SetAsString(QStringLiteral("S"));
    if (fat == 90) {
        i("LARGURA").SetValue(daLinha("LARGURA2"));
        i("Qt_Volumes").SetValue(daLinha("QUANTID2"));
        i("Lote").SetValue(daLinha("LOTE"));
    }
    if (p.desconto != Moeda()) {
        i("VLR_DESCIT").SetAsFloat(p.desconto.paraDouble());
        i("DESCIT_PV").SetAsString(p.tipoDesconto.left(1).toUpper());
    }
    double quantidade = grade ? p.totalGrade.paraDouble() : r4(dbl("SALDO"));
    if (fat == 95) {
        if (primeira.unidPreco.toString() == QLatin1String("LT") && realDoValor(primeira.pecas) != 0) {
            quantidade = realDoValor(primeira.pecas);
            i("PRECO_UNIT").SetAsFloat(r4(realDoValor(primeira.preco) *
                                          (realDoValor(primeira.quantidade) - realDoValor(primeira.cancelada) - realDoValor(primeira.entregue)) /
                                          realDoValor(primeira.pecas)));
        } else {
            quantidade = r4(realDoValor(primeira.producao) - (realDoValor(primeira.entregue) + realDoValor(primeira.cancelada)));
        }
    }
    i("QUANTIDADE").SetAsFloat(quantidade);
    if (fat == 172)
        i("Quantidade2").SetAsFloat(quantidade);
    if (const int d = depositoDoHistorico(fat, int(n("Est_Hist").AsInteger())))
        i("Cod_Deposi").SetAsInteger(d);
    // held description and CFOP of the order row
    if (fat == 95 && ctx.NomeFilialAtual.toUpper().contains(QLatin1String("VORT")) && n("COMPLNATOP").AsString() == QLatin1String("D") &&
        i("Num_Item").AsInteger() < 1000) {
        const QString sufixo = QStringLiteral(" S/NF:") + i("ORDCOMPCLI").AsString();
        if (!i("DESCR_PROD").AsString().contains(sufixo))
            i("DESCR_PROD").SetAsString(i("DESCR_PROD").AsString() + sufixo);
    }
    if (inteiroDoValor(primeira.natOper) > 0 && p.usarCfopItensPedido) {
        i("Nat_Oper").SetValue(primeira.natOper);
        i("ComplNatOp").SetValue(primeira.complNatOp);
    }
    // the engine values the template; some installations run the item
    // save on it too, which stops before its post.
    logica_.calculaImpostosItem();
    double quantidadeGuardada = i("QUANTIDADE").AsFloat();
    if (ctx.ModoFaturamento == QLatin1String("CUP") || umDe(fat, {10, 75, 95, 99, 102, 147, 179, 280})) {
        const QString antes = i("DESCR_PROD").AsString();
        logica_.RecalculaImpostosItem = false;
        logica_.ItensBotaoOKClick(OrigemItem::PedidoParcial);
        if (itens.State() != dsInsert)
            return R::Pulada; // the save dropped the template
        if (ctx.ModoFaturamento == QLatin1String("CUP")) {
            i("DESCR_PROD").SetAsString(antes);
        } else {
            const bool lt = umDe(fat, {10, 102, 280}) || (fat == 95 && ctx.NomeFilialAtual.contains(QLatin1String("VORTELUNHA")));
            if (lt && i("Unid_Pad").AsString() == QLatin1String("LT")) {
                // The save has already turned the quantity into stock units;
                // the rows convert it once more when written.
                double conversao = pr("CONVERSAO").AsFloat();
                if (conversao == 0)
                    conversao = 1;
                quantidadeGuardada = i("QUANTIDADE").AsFloat() / conversao;
            } else {
                quantidadeGuardada = quantidade;
            }
        }
    }
    std::vector<QVariant> impostos;
    for (const char* c : kImpostosGuardados)
        impostos.push_back(i(c).Value());

    // the rows, each computed on the template
    struct Origem {
        const LinhaOrdem* ordem; ///< the size row (modes "PEDIDO"/"ITEM")
        int numItem;              ///< the order item the row consumes
        QString tamanho;
        double quantidade;
    };
    std::vector<Origem> origens;
    if (grade) {
        for (const LinhaGradePedido& g : p.grade) {
            if (g.item.trimmed().isEmpty() || g.quantidade.trimmed().isEmpty())
                continue;
            double q = 0;
            try {
                q = StrToCurr(g.quantidade.trimmed()).paraDouble();
            } catch (const ErroConversao&) {
                dialogos().erro(QStringLiteral("Quantidade inválida na grade: ") + g.quantidade);
                return R::Pulada;
            }
            origens.push_back({nullptr, g.item.trimmed().toInt(), g.tamanho, q});
        }
    } else {
        for (const LinhaOrdem& o : ordem)
            if (realDoValor(o.saldo) > 0)
                origens.push_back({&o, inteiroDoValor(o.numItem), o.tamanho.toString(),
                                   umDe(fat, {95, 102, 280}) ? r4(quantidadeGuardada) : r4(realDoValor(o.saldo))});
    }
    if (origens.empty())
        return R::Pulada;
    // The template as the engine left it, for the rows after the first and
    // the grid's price unit; a line of one row needs no copy.
    const Valores guardado = grade || origens.size() > 1 ? retrato(itens, nomesModelo_) : Valores();

    const bool impostoPorLinha = lancaTamanhoSemAgregarValor || (fat == 172 && !grade) ||
                                 (fat == 168 && NomeClifor(b, ctx.FilialAtual, int(n("Cod_Clifor").AsInteger())).left(6) ==
                                                    QLatin1String("SOMBIR"));
    // The branch's setting, read once per pass.
    if (!grade && !obsItens_)
        obsItens_ = LeParametroBooleano(b, QString::number(ctx.FilialAtual), QStringLiteral("TransportaObsItensPedidoParaNf"));
    const bool obsItens = !grade && *obsItens_;
    if (obsItens)
        b.garanteTabela(QStringLiteral("ObsNotai"));
    const QVariantList& chaveDaOrdem = dp.chave;
    std::vector<LinhaNota> linhas;
    int numItem = int(i("Num_Item").AsInteger());
    double conversao = pr("CONVERSAO").AsFloat();
    if (conversao == 0)
        conversao = 1;
    for (const Origem& o : origens) {
        // The first row starts from the template as it stands.
        if (&o != &origens.front())
            aplica(itens, guardado);
        i("Num_Item").SetAsInteger(numItem++);
        i("TAMANHO").SetAsString(o.tamanho);
        i("QUANTIDADE").SetAsFloat(o.quantidade);
        if (fat == 172) {
            i("Quantidade2").SetAsFloat(o.quantidade);
            if (o.ordem)
                i("PRECO_UNIT").SetAsFloat(r2(realDoValor(o.ordem->preco)));
            else
                i("PRECO_UNIT").SetAsFloat(r2(preco));
        }
        if (grade) {
            // Grid rows keep neither the held CFOP nor the second seller.
            i("Nat_Oper").SetValue(n("Nat_Oper").Value());
            i("ComplNatOp").SetValue(n("COMPLNATOP").Value());
            i("Cod_Vend2").Clear();
        } else {
            logica_.ComporDescricaoItem(daLinha("FORMULA").toString());
        }
        // taxes
        if (impostoPorLinha) {
            logica_.calculaImpostosItem();
        } else {
            for (const char* c : kImpostosZerados)
                i(c).SetAsFloat(0);
            if (grade)
                i("VLR_DESCIT").SetAsFloat(0);
        }
        if (grade && daLinha("CALCICMIPI").toString() == QLatin1String("S"))
            i("CalcIcmIpi").SetAsString(QStringLiteral("S"));
        // order references, CFOP fallbacks, cost, commissions, price kind
        if (fat == 185) {
            if (!ocCliente.isEmpty())
                i("Ord_Compra").SetAsInteger(ocCliente.toInt());
        } else {
            i("Ord_Compra").SetValue(numPdcp);
        }
        i("It_OrdComp").SetAsInteger(o.numItem);
        i("ORDCOMPCLI").SetAsString(dp.ordCompCli.toString().left(10));
        if (fat == 172 && p.itensEscolhidos)
            i("UnidPreco").SetAsString(QStringLiteral("999"));
        if (!grade) {
            if (o.ordem && inteiroDoValor(o.ordem->natOper) > 0 && p.usarCfopItensPedido && i("Nat_Oper").AsInteger() == 0) {
                i("Nat_Oper").SetValue(o.ordem->natOper);
                i("ComplNatOp").SetValue(o.ordem->complNatOp);
            }
        } else if (i("Nat_Oper").AsInteger() == 0) {
            if (inteiroDoValor(primeira.natOper) > 0) {
                i("Nat_Oper").SetValue(primeira.natOper);
                i("ComplNatOp").SetValue(primeira.complNatOp);
            } else {
                i("Nat_Oper").SetValue(n("Nat_Oper").Value());
                i("ComplNatOp").SetValue(n("COMPLNATOP").Value());
            }
        }
        logica_.custoItemNota();
        i("Per_Comis2").SetValue(pr("PER_COMIS1").Value());
        i("Lista3").SetValue(pr("LISTA3").Value());
        if (grade)
            i("UnidPreco").SetValue(valorDe(guardado, "UnidPreco"));
        if (grade ? umDe(fat, {10, 121, 126, 192, 313}) : umDe(fat, {10, 90, 121, 126, 184, 192, 313})) {
            i("Per_Comis1").SetValue(daLinha("PER_COMIS1"));
            i("Per_Comis2").SetValue(daLinha("PER_COMIS2"));
            if (!grade)
                i("Lista3").SetValue(daLinha("PERCDESCPRECO"));
            if (i("COD_VENDA").AsString().isEmpty()) {
                const double lim = pr("LISTA3").AsFloat() * (1 - campoPorLiteral(DMFilial().TFilial, "PrecoAB").AsFloat()) /
                                   (1 + 0.01 + n("Desp_Financ").AsFloat() / 100);
                i("COD_VENDA").SetAsString(i("PRECO_UNIT").AsFloat() <= lim ? QStringLiteral("2") : QStringLiteral("1"));
            }
        }
        QList<Moeda> listas;
        for (const char* c : {"LISTA2", "LISTA3", "LISTA4", "LISTA5", "LISTA6"})
            listas << Moeda::deDouble(pr(c).AsFloat());
        i("TipoPreco").SetAsString(tipoPrecoItem(Moeda::deDouble(i("PRECO_UNIT").AsFloat()), listas));
        // the order size row it consumes, by the order's own branch and kind
        LinhaNota ln;
        ln.quantidadePedido = i("QUANTIDADE").AsFloat();
        ln.chaveOrdem = chaveDaOrdem;
        ln.chaveOrdem << o.numItem;
        if (o.ordem)
            ln.figuras = FigurasLinhaPedido{o.ordem->quantidade, o.ordem->entregue, o.ordem->cancelada, o.ordem->saldo};
        // order units to invoice units
        i("QUANTIDADE").SetAsFloat(i("QUANTIDADE").AsFloat() * conversao);
        if (fat == 172) {
            const double pecas = i("QUANTIDADE").AsFloat();
            i("Quantidade2").SetAsFloat(pecas);
            if (const auto peso = quantidadePorPeso(i("Unid_Pad").AsString(), i("TAMANHO").AsString(), pr("PESO").AsFloat(), pecas))
                i("QUANTIDADE").SetAsFloat(*peso);
        }
        if (fat == 168 && !grade)
            i("Formula").SetValue(daLinha("FABRICA"));
        if (fat == 135 && i("Nat_Oper").AsInteger() == 0) {
            i("Nat_Oper").SetValue(dp.natOper);
            i("ComplNatOp").SetValue(dp.complNatOp);
        }
        if (obsItens && o.ordem)
            ln.observacoes = observacoesDaLinha(b, pedido, *o.ordem);
        ln.item = retrato(itens, nomesModelo_);
        linhas.push_back(std::move(ln));
    }
    const Valores& ultimo = linhas.back().item;

    // The size rows, the product's last sale, the client price (7) and the
    // order's type (8) are locked together, before anything is written.
    const bool saida = inteiroDoValor(valorDe(ultimo, "Parametro")) > 50;
    if (!ordens_) {
        ordens_ = std::make_unique<Table>(QStringLiteral("Pdcpi"), &b);
        produtos_ = std::make_unique<Table>(QStringLiteral("Estproma"), &b);
    }
    TravasLinhaPedido travas(b);
    for (const LinhaNota& l : linhas)
        travas.pede(*ordens_, l.chaveOrdem);
    const QVariantList chaveProduto{ctx.FilialAtual, codReduz};
    if (saida)
        travas.pede(*produtos_, chaveProduto);
    std::unique_ptr<Table> precoCliente;
    bool temPrecoCliente = false;
    if (fat == 7) {
        precoCliente = std::make_unique<Table>(QStringLiteral("Precocli"), &b);
        precoCliente->Open();
        const QVariantList chave{ctx.FilialAtual, n("Cod_Clifor").Value(), codReduz, QString()};
        temPrecoCliente = precoCliente->FindKey(chave);
        if (temPrecoCliente)
            travas.pede(*precoCliente, chave);
    }
    std::unique_ptr<Table> cabecalhoPedido;
    if (fat == 8) {
        cabecalhoPedido = std::make_unique<Table>(QStringLiteral("Pdcps"), &b);
        cabecalhoPedido->Open();
        const QString sist = n("Nat_Oper").AsInteger() > 5000 ? QStringLiteral("0") : QStringLiteral("1");
        const QVariantList chave{ctx.FilialAtual, sist, de(pedido, "NUM_PDCP"), de(pedido, "COD_CLIFOR")};
        if (!cabecalhoPedido->FindKey(chave) || (*cabecalhoPedido)[QStringLiteral("Tipo")].AsString() != QLatin1String("ORC"))
            cabecalhoPedido.reset();
        else
            travas.pede(*cabecalhoPedido, chave);
    }
    if (!travas.trava())
        return R::Pulada;
    for (Table* t : {precoCliente.get(), cabecalhoPedido.get()})
        if (t)
            travas.adota(*t);
    // The template is never posted.
    cancela(&dm.TNotai_3);
    cancela(&itens);
    // The held taxes on the line's last row, now that the template no
    // longer shares that row's values: written in place, not copied first.
    const bool restaura = !impostoPorLinha;
    if (restaura) {
        Valores& ultimoRestaurado = linhas.back().item;
        for (size_t k = 0; k < impostos.size(); ++k)
            defineEm(ultimoRestaurado, kImpostosGuardados[k], impostos[k]);
        defineEm(ultimoRestaurado, "COD_VENDA", QStringLiteral("3"));
    }

    // One transaction for the whole line.
    QString tabela = QStringLiteral("Notai");
    try {
        travas.iniciaEscrita();
        // Only appended to: opened on the range of the first new item, which
        // no row holds yet, so opening reads nothing; the appends need no
        // other range, so it is not read again.
        if (!novos_) {
            novos_ = std::make_unique<Table>(QStringLiteral("Notai"), &b);
            obs_ = std::make_unique<Table>(QStringLiteral("ObsNotai"), &b);
        }
        Table& novos = *novos_;
        if (!novos.Active()) {
            QVariantList primeiro;
            for (const char* c : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"})
                primeiro << valorDe(linhas.front().item, c);
            novos.SetRange(primeiro, primeiro);
            novos.Open();
        }
        Table& obs = *obs_;
        for (LinhaNota& l : linhas) {
            tabela = QStringLiteral("Notai");
            novos.Append();
            aplicaAoIncluir(novos, l.item, camposNovos_);
            novos.Post();
            if (!l.observacoes.isEmpty()) {
                tabela = QStringLiteral("ObsNotai");
                if (!obs.Active())
                    obs.Open();
                int seq = 0;
                for (const QString& texto : l.observacoes) {
                    obs.Append();
                    for (const char* c : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"})
                        obs[QString::fromLatin1(c)].SetValue(valorDe(l.item, c));
                    obs[QStringLiteral("Seq_Obs")].SetAsInteger(++seq);
                    obs[QStringLiteral("Observacao")].SetAsString(texto.left(100));
                    obs.Post();
                }
            }
            tabela = QStringLiteral("Pdcpi");
            consomeLinhaPedido(b, l.chaveOrdem, l.quantidadePedido, grade, n("Num_Nota").Value(), n("DT_ENTRADA").Value(), std::nullopt,
                               l.figuras ? &*l.figuras : nullptr);
        }
        if (saida) {
            // The product's last sale: those columns only, by its key.
            tabela = QStringLiteral("Estproma");
            rodaPreparada(b,
                          QStringLiteral("UPDATE Estproma SET Cod_Ult_Cl = ?, Nr_Ult_Nf = ?, DATA_VEND = ?, QTD_VEND = ?, PRECO_VEND = ? "
                                         "WHERE Filial = ? AND Cod_Reduz = ?"),
                          QVariantList{b.paraMotor(valorDe(ultimo, "Cod_Clifor"), TipoCampo::Integer),
                                       b.paraMotor(valorDe(ultimo, "Num_Nota"), TipoCampo::Integer),
                                       b.paraMotor(valorDe(ultimo, "DT_ENTRADA"), TipoCampo::Date),
                                       b.paraMotor(valorDe(ultimo, "QUANTIDADE"), TipoCampo::Float),
                                       b.paraMotor(valorDe(ultimo, "PRECO_UNIT"), TipoCampo::Float)} +
                              chaveProduto);
        }
        if (precoCliente) {
            tabela = QStringLiteral("Precocli");
            Table& t = *precoCliente;
            if (temPrecoCliente)
                t.Edit();
            else {
                t.Append();
                t[QStringLiteral("Filial")].SetAsInteger(ctx.FilialAtual);
                t[QStringLiteral("Cod_Clifor")].SetValue(valorDe(ultimo, "Cod_Clifor"));
                t[QStringLiteral("Cod_Reduz")].SetValue(valorDe(ultimo, "Cod_Reduz"));
                t[QStringLiteral("Formula")].SetAsString(QString());
            }
            t[QStringLiteral("PRECO")].SetValue(valorDe(ultimo, "PRECO_UNIT"));
            t[QStringLiteral("Data_Dolar")].SetValue(valorDe(ultimo, "DT_ENTRADA"));
            t.Post();
        }
        if (cabecalhoPedido) {
            tabela = QStringLiteral("Pdcps");
            cabecalhoPedido->Edit();
            (*cabecalhoPedido)[QStringLiteral("Tipo")].SetAsString(QStringLiteral("CIF"));
            cabecalhoPedido->Post();
        }
        travas.confirma();
    } catch (const std::exception& e) {
        for (Table* t : {novos_.get(), obs_.get()})
            cancela(t);
        cancela(precoCliente.get());
        cancela(cabecalhoPedido.get());
        travas.libera();
        mostraFalhaGravacao(tabela, e);
        return R::Falhou;
    }
    for (const LinhaNota& l : linhas) {
        itensGravados << inteiroDoValor(valorDe(l.item, "Num_Item"));
        logica_.contaNoResumo({inteiroDoValor(valorDe(l.item, "Num_Item")), inteiroDoValor(valorDe(l.item, "Cod_Deposi")),
                               realDoValor(valorDe(l.item, "BT_ICMS")) + realDoValor(valorDe(l.item, "BI_ICMS")) +
                                   realDoValor(valorDe(l.item, "BO_ICMS")),
                               inteiroDoValor(valorDe(l.item, "Filial")), valorDe(l.item, "Cod_Reduz")});
        for (const char* c : {"BT_ICMS", "BI_ICMS", "BO_ICMS", "VLR_IPI"})
            valorGravado += Moeda::deDouble(realDoValor(valorDe(l.item, c)));
    }
    if (restaura && realDoValor(valorDe(ultimo, "BT_ICMS")) + realDoValor(valorDe(ultimo, "BI_ICMS")) + realDoValor(valorDe(ultimo, "BO_ICMS")) <= 0)
        dialogos().mostra(QStringLiteral("Bases do item restaurado ficou zerado"));
    return R::Gravada;
}

} // namespace krav
