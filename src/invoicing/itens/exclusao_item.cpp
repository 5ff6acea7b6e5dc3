#include "invoicing/itens/exclusao_item.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/moeda.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/alteracao/exclusao_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "products/cadastro_produto.h"
#include "products/saldo_estoque.h"
#include "services/processamento.h"
#include "services/registro.h"

#include <atomic>
#include <optional>
#include <vector>

namespace krav {

QString sistemaPedidoDoCfop(int cfop) { return cfop > 5000 ? QStringLiteral("0") : QStringLiteral("1"); }

QString chaveTravaOrigemBeneficiamento(int filial, int cliente, int numNota, int tipoNota, const QDate& entrada,
                                       int numItem)
{
    return QStringList{QString::number(filial), QString::number(cliente), QString::number(numNota), QString::number(tipoNota),
                       entrada.toString(Qt::ISODate), QString::number(numItem)}
        .join(QLatin1Char('|'));
}

void marcoGravacaoItem(const char* nome)
{
    if (servicosGravacaoNota().marco)
        servicosGravacaoNota().marco(nome);
}

namespace {

void marco(const char* nome) { marcoGravacaoItem(nome); }

quint64 donoExclusaoItem()
{
    static std::atomic<quint64> dono{0xB5000000ULL};
    return ++dono;
}

/// A processing origin the item took from, and what its link took.
struct OrigemTomada {
    int cliente = 0, numNota = 0, tipoNota = 0, numItem = 0;
    QDate entrada;
    Moeda quantidade;
};

class ExclusaoItem {
public:
    explicit ExclusaoItem(MovFaturaLogica& l)
        : l_(l), dm_(l.moduloMovimento()), b_(dm_.TNotas.banco()), dono_(donoExclusaoItem())
    {
    }
    ~ExclusaoItem()
    {
        // A chain of locks still open (a stop after them) is undone first.
        cadeia_.reset();
        try {
            b_.liberaTudo(dono_);
        } catch (...) {
        }
    }
    bool executa();

private:
    bool perguntas();
    bool leItem();
    bool travas();
    void escreve(Transacao& tr);
    QVariant data(const QDate& d) const { return b_.paraMotor(d, TipoCampo::Date); }
    QVariantList chaveItem() const
    {
        return {k_.filial, k_.numNota, k_.tipoNota, k_.codClifor, data(k_.dtEntrada), numItem_};
    }

    MovFaturaLogica& l_;
    TDMMovPed& dm_;
    Banco& b_;
    const quint64 dono_;
    int fat_ = 0;
    ChaveDocumento k_;
    int numItem_ = 0;
    int natCabecalho_ = 0;
    QString complNatOp_;
    // the item as stored
    int ordCompra_ = 0, itOrdComp_ = 0, natItem_ = 0, codReduz_ = 0, codDeposi_ = 0, numOS_ = 0;
    Moeda quantidade_, quantidade2_, conversao_;
    QString anoMes_, tamanho_;
    // what the locks cover
    std::optional<QVariantList> pedidoItem_, pedidoCabecalho_;
    bool devolveBeneficiamento_ = false;
    std::vector<OrigemTomada> origens_;
    bool remessa_ = false;
    bool ordemServico_ = false;
    /// Where locks are rows (SQLite) they are taken inside a chain the
    /// write then joins, so locks and write share one commit; closed (the
    /// locks taken committed) before any question.
    std::optional<Transacao> cadeia_;
};

const QString kOndeItemExcluido =
    QStringLiteral("Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ? AND Num_Item = ?");

bool ExclusaoItem::perguntas()
{
    const Contexto& ctx = contexto();
    Table& n = dm_.TNotas;
    if (!ValidaDataProcessamento(QStringLiteral("FATURAMENTO"), n[QStringLiteral("DT_ENTRADA")].AsDate()))
        return false;
    if (dialogos().confirma(QStringLiteral("Confirma exclusao do item ?")) != Botao::Sim)
        return false;
    if (l_.ModoEdicaoNota == QLatin1String("A") && n[QStringLiteral("Tipo_Nota")].AsInteger() == 1 && ctx.LoginExterno &&
        ctx.UsuarioLogado && l_.temPermissao &&
        l_.temPermissao(QStringLiteral("Bloqueia(o)ExcItNfTp1emAlteracao"), true))
        return false;
    return true;
}

bool ExclusaoItem::leItem()
{
    Table& i = dm_.TNotai;
    Table& n = dm_.TNotas;
    k_ = {int(i[QStringLiteral("Filial")].AsInteger()), int(i[QStringLiteral("Num_Nota")].AsInteger()),
          int(i[QStringLiteral("Tipo_Nota")].AsInteger()), int(i[QStringLiteral("Cod_Clifor")].AsInteger()),
          i[QStringLiteral("DT_ENTRADA")].AsDate()};
    numItem_ = int(i[QStringLiteral("Num_Item")].AsInteger());
    natCabecalho_ = int(n[QStringLiteral("Nat_Oper")].AsInteger());
    complNatOp_ = n[QStringLiteral("COMPLNATOP")].AsString();
    for (const char* t : {"Notai", "Estproma"})
        b_.garanteTabela(QString::fromLatin1(t));
    // The item as stored now, with its product's conversion.
    bool achou = false;
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT i.Ord_Compra, i.It_OrdComp, i.Nat_Oper, i.Cod_Reduz, i.Cod_Deposi, i.NumOS, "
                                  "i.QUANTIDADE, i.Quantidade2, p.CONVERSAO, i.ANO_MES, i.TAMANHO FROM Notai i LEFT JOIN "
                                  "Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz WHERE i.Filial = ? AND "
                                  "i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND i.DT_ENTRADA = ? AND "
                                  "i.Num_Item = ?"),
                   chaveItem(), [&](const LinhaConsulta& r) {
                       achou = true;
                       int c = 0;
                       ordCompra_ = int(r.inteiro(c++));
                       itOrdComp_ = int(r.inteiro(c++));
                       natItem_ = int(r.inteiro(c++));
                       codReduz_ = int(r.inteiro(c++));
                       codDeposi_ = int(r.inteiro(c++));
                       numOS_ = int(r.inteiro(c++));
                       quantidade_ = r.moeda(c++);
                       quantidade2_ = r.moeda(c++);
                       conversao_ = r.moeda(c++);
                       anoMes_ = r.texto(c++);
                       tamanho_ = r.texto(c++);
                   });
    if (!achou)
        dialogos().erro(QStringLiteral("O item não foi encontrado: outro usuário pode tê-lo excluído."));
    return achou;
}

bool ExclusaoItem::travas()
{
    std::vector<Banco::RegistroTrava> travas{{QStringLiteral("Notai"), k_.textoItem(numItem_)}};
    // The order item it delivered, and its header.
    if (ordCompra_ != 0 && itOrdComp_ != 0) {
        b_.garanteTabela(QStringLiteral("Pdcpi"));
        b_.garanteTabela(QStringLiteral("Pdcps"));
        const QString sistema = sistemaPedidoDoCfop(natItem_);
        // Locked whether or not it exists: it is read under the lock, and
        // only an order item found there is given anything back.
        {
            pedidoItem_ = QVariantList{k_.filial, sistema, ordCompra_, k_.codClifor, itOrdComp_};
            pedidoCabecalho_ = QVariantList{k_.filial, sistemaPedidoDoCfop(natCabecalho_), ordCompra_, k_.codClifor};
            travas.push_back({QStringLiteral("Pdcpi"), QStringList{QString::number(k_.filial), sistema,
                                                                  QString::number(ordCompra_), QString::number(k_.codClifor),
                                                                  QString::number(itOrdComp_)}
                                                           .join(QLatin1Char('|'))});
            travas.push_back({QStringLiteral("Pdcps"), QStringList{QString::number(k_.filial), sistemaPedidoDoCfop(natCabecalho_),
                                                                  QString::number(ordCompra_), QString::number(k_.codClifor)}
                                                           .join(QLatin1Char('|'))});
        }
    }
    // The processing origins a return took from; the origin a remittance
    // opened. The processing tab is reachable on any document, so a link
    // the item has is undone whatever the header's complement says: left
    // behind, its origin would stay lowered for an item that is gone.
    const bool retorno = fat_ == 99 || fat_ == 179 || complNatOp_ == QLatin1String("D");
    remessa_ = complNatOp_ == QLatin1String("O");
    b_.garanteTabela(QStringLiteral("BENEF"));
    {
        ConsultaLinhas(b_,
                       QStringLiteral("SELECT OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, COALESCE(Quantidade, 0) "
                                      "FROM BENEF WHERE Filial = ? AND DCodClifor = ? AND DNum_Nota = ? AND DTipo_Nota = ? "
                                      "AND DData_Ent = ? AND DNum_Item = ?"),
                       {k_.filial, k_.codClifor, k_.numNota, k_.tipoNota, data(k_.dtEntrada), numItem_},
                       [&](const LinhaConsulta& r) {
                           // A link without its own quantity gives back the item's.
                           const Moeda q = r.moeda(5);
                           origens_.push_back({int(r.inteiro(0)), int(r.inteiro(1)), int(r.inteiro(2)), int(r.inteiro(4)),
                                               r.data(3), q != Moeda() ? q : quantidade_});
                       });
        for (const OrigemTomada& o : origens_)
            travas.push_back({QStringLiteral("BENEF"), chaveTravaOrigemBeneficiamento(k_.filial, o.cliente, o.numNota,
                                                                                      o.tipoNota, o.entrada, o.numItem)});
    }
    devolveBeneficiamento_ = retorno || !origens_.empty();
    if (remessa_)
        travas.push_back({QStringLiteral("BENEF"), chaveTravaOrigemBeneficiamento(k_.filial, k_.codClifor, k_.numNota,
                                                                                  k_.tipoNota, k_.dtEntrada, numItem_)});
    // The service order it closed.
    if (numOS_ != 0) {
        registraTabelasCadastroProduto();
        b_.garanteTabela(QStringLiteral("OrcaOfic"));
        ordemServico_ = true;
        travas.push_back({QStringLiteral("OrcaOfic"), QStringLiteral("%1|Osv|%2").arg(k_.filial).arg(numOS_)});
    }
    // The free ones at once; each held one asked about, with a way out: a
    // lock given up stops the deletion before anything is written.
    if (dialeto::travasSaoLinhas(b_))
        cadeia_.emplace(b_);
    const QList<Banco::RegistroTrava> presas =
        b_.travaRegistros(QList<Banco::RegistroTrava>(travas.begin(), travas.end()), dono_);
    if (!presas.isEmpty() && cadeia_) {
        cadeia_->confirma();
        cadeia_.reset();
    }
    for (const auto& [tabela, chave] : presas) {
        while (!b_.travaRegistro(tabela, chave, dono_))
            if (!PerguntaRegistroBloqueado())
                return false;
    }
    return true;
}

void ExclusaoItem::escreve(Transacao& tr)
{
    // 4. the order item gets back what the item delivered, read under its lock
    if (pedidoItem_) {
        const QVariantList& c = *pedidoItem_;
        Moeda quantidade, cancelada, entregue;
        bool achou = false;
        ConsultaLinhas(b_,
                       QStringLiteral("SELECT QUANTIDADE, QT_CANCELA, QT_ENTREGE FROM Pdcpi WHERE Filial = ? AND SISTEMA = ? AND "
                                      "Num_Pdcp = ? AND Cod_Clifor = ? AND Num_Item = ?"),
                       c, [&](const LinhaConsulta& r) {
                           achou = true;
                           quantidade = r.moeda(0);
                           cancelada = r.moeda(1);
                           entregue = r.moeda(2);
                       });
        if (achou) {
            entregue -= quantidadeDevolvidaPedido(fat_ == 172 ? quantidade2_ : quantidade_, conversao_);
            b_.executaPreparada(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = ?, Saldo = ?, NotaFiscal = 0 WHERE Filial = ? AND "
                                               "SISTEMA = ? AND Num_Pdcp = ? AND Cod_Clifor = ? AND Num_Item = ?"),
                                QVariantList{entregue.paraDouble(), (quantidade - (cancelada + entregue)).paraDouble()} + c);
            b_.executaPreparada(QStringLiteral("UPDATE Pdcps SET SITUACAO = '0' WHERE Filial = ? AND SISTEMA = ? AND "
                                               "Num_PdCp = ? AND Cod_Clifor = ?"),
                                *pedidoCabecalho_);
        }
    }
    marco("item-pedido");
    // 5. a return: its links go, each origin gets its quantity back
    const QString origemVazia = QStringLiteral("(DCodClifor IS NULL OR DCodClifor = 0)");
    if (devolveBeneficiamento_) {
        b_.executaPreparada(QStringLiteral("DELETE FROM BENEF WHERE Filial = ? AND DCodClifor = ? AND DNum_Nota = ? AND "
                                           "DTipo_Nota = ? AND DData_Ent = ? AND DNum_Item = ?"),
                            {k_.filial, k_.codClifor, k_.numNota, k_.tipoNota, data(k_.dtEntrada), numItem_});
        for (const OrigemTomada& o : origens_)
            b_.executaPreparada(QStringLiteral("UPDATE BENEF SET Saldo = COALESCE(Saldo, 0) + ? WHERE Filial = ? AND "
                                               "OCodClifor = ? AND ONum_Nota = ? AND OTipo_Nota = ? AND OData_Ent = ? AND "
                                               "ONum_Item = ? AND ") +
                                    origemVazia,
                                {o.quantidade.paraDouble(), k_.filial, o.cliente, o.numNota, o.tipoNota, data(o.entrada),
                                 o.numItem});
    }
    // 6. a remittance: the origin row goes, even with returns linked to it
    if (remessa_)
        b_.executaPreparada(QStringLiteral("DELETE FROM BENEF WHERE Filial = ? AND OCodClifor = ? AND ONum_Nota = ? AND "
                                           "OTipo_Nota = ? AND OData_Ent = ? AND ONum_Item = ? AND ") +
                                origemVazia,
                            {k_.filial, k_.codClifor, k_.numNota, k_.tipoNota, data(k_.dtEntrada), numItem_});
    marco("item-beneficiamento");
    // 7. consignment (these installations keep a colour code in the deposit)
    if (excluiConsignacao(fat_, natCabecalho_)) {
        b_.garanteTabela(QStringLiteral("Condicio"));
        // An item without a size matches a row stored without one.
        b_.executaPreparada(QStringLiteral("DELETE FROM Condicio WHERE Filial = ? AND Cod_Reduz = ? AND COALESCE(Tamanho, '') = ? "
                                           "AND Cod_Cor = ?"),
                            {k_.filial, codReduz_, tamanho_, codDeposi_});
    }
    // 8. the service order reopens for invoicing
    if (ordemServico_)
        b_.executaPreparada(QStringLiteral("UPDATE OrcaOfic SET Situacao = 'E' WHERE Filial = ? AND Tipo = 'Osv' AND Codigo = ?"),
                            {k_.filial, numOS_});
    // 9. the item's dependent rows, then the item
    for (const char* t : {"ObsNotai", "NOTAI3", "nfe_notai_medicamentos", "nfe_notai_veic", "Nfe_notai_imp"}) {
        b_.garanteTabela(QString::fromLatin1(t));
        b_.executaPreparada(QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(t)) + kOndeItemExcluido, chaveItem());
    }
    if (b_.executaPreparada(QStringLiteral("DELETE FROM Notai WHERE ") + kOndeItemExcluido, chaveItem()).numRowsAffected() != 1)
        throw ErroBanco(QStringLiteral("O item não foi encontrado: outro usuário pode tê-lo excluído."));
    marco("item-linhas");
    // 11. the month's balance, unless the document's save is to rebuild it
    if (!SaldoAdiadoDuranteMovimento())
        for (const SaldoMes& s : AtualizaSaldosEstoque(tr, {{anoMes_, codReduz_, tamanho_, codDeposi_}}))
            avisaSaldoNegativo(s);
    marco("item-saldos");
}

bool ExclusaoItem::executa()
{
    Table& itens = dm_.TNotai;
    if (!itens.Active() || itens.IsEmpty() || itens.State() != dsBrowse)
        return false;
    fat_ = contexto().FatModNf;
    if (!perguntas() || !leItem() || !travas())
        return false;
    try {
        Transacao tr(b_);
        escreve(tr);
        // Our locks go with the commit where the engine keeps them as rows.
        dialeto::liberaComACadeia(b_, dono_);
        tr.confirma();
        if (cadeia_) {
            cadeia_->confirma();
            cadeia_.reset();
        }
    } catch (const std::exception& e) {
        cadeia_.reset();
        dialogos().erro(QStringLiteral("O item não foi excluído; nada foi alterado.\r") + QString::fromUtf8(e.what()));
        return false;
    }
    marco("item-confirmada");
    // 10. an altered document must be saved before the screen closes
    if (l_.ModoEdicaoNota == QLatin1String("A"))
        l_.SaidaPermitida = false;
    itens.Refresh();
    // 12
    l_.MostraTotaisNota();
    return true;
}

} // namespace

bool ExcluiItemCorrente(MovFaturaLogica& l) { return ExclusaoItem(l).executa(); }

void MovFaturaLogica::ListaBotaoExcluirClick() { ExcluiItemCorrente(*this); }

} // namespace krav
