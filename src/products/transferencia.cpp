#include "products/transferencia.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "data/erros.h"
#include "data/travas_adotadas.h"
#include "products/custo_medio.h"
#include "products/instalacoes_estoque.h"
#include "products/saldo_estoque.h"
#include "products/tabelas_estoque.h"
#include "services/copia.h"
#include "services/registro.h"
#include "services/tabelas_servicos.h"
#include "services/diretorios_lojas.h"

#include <QDate>
#include <QSqlQuery>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace krav {

namespace {

// Item fields the counterpart takes from the document's item.
const char* const kCamposCopiados[] = {"Cod_Reduz", "QUANTIDADE", "Quantidade2", "PRECO_UNIT", "ALIQ_ICMS", "BT_ICMS",
                                       "BI_ICMS",   "BO_ICMS",    "BT_IPI",      "BI_IPI",     "BO_IPI",    "VLR_ICMS",
                                       "VLR_IPI",   "VLR_CUSTO",  "VLR_MEDIO",   "ANO_MES",    "DESCR_PROD", "SIT_TRIBUT",
                                       "TAMANHO",   "Unid_Pad",   "Nat_Oper",    "DT_LANCAM"};

/// A step of the chain that could not be done; its message has been told
/// already (held until the transaction ends) or is carried here.
struct FalhaCadeia : std::runtime_error {
    explicit FalhaCadeia(const QString& texto) : std::runtime_error(texto.toStdString()) {}
};

/// The document's key and what the counterpart takes from its header.
struct Documento {
    int filial = 0;
    int numNota = 0;
    int tipoNota = 0;
    int codClifor = 0;
    QDate dtEntrada;
    QString sistema;
    int loja = 0;
    int histTrans = 0;

    QVariantList chave() const { return {filial, numNota, tipoNota, codClifor, dtEntrada}; }
    QVariantList chaveContrapartida() const { return {filial, numNota, 0, codClifor, dtEntrada}; }
};

void edita(DataSet& ds)
{
    try {
        ds.Edit();
    } catch (const std::exception&) {
        throw FalhaCadeia(QStringLiteral("Existe outro usuário alterando este registro"));
    }
}

/// "202403" -> "032024", the period the average cost is asked for.
QString periodoDoMes(const QString& anoMes) { return anoMes.mid(4, 2) + anoMes.left(4); }

/// Month's average unit cost of a deposit's balance row; nothing when its
/// value or quantity is 0 or the row does not exist.
std::optional<double> custoUnitario(Banco& b, int filial, const QString& anoMes, int produto, const QString& tamanho,
                                    int deposito)
{
    const std::optional<LinhaSaldo> l = leLinhaSaldo(b, filial, anoMes, produto, tamanho, deposito);
    if (!l || l->medio == 0 || l->fisico == 0)
        return std::nullopt;
    return ArredondaAbnt(4, l->medio / l->fisico);
}

void ponto(const char* nome)
{
    if (marcoTransferencia())
        marcoTransferencia()(nome);
}

/// Values every item of the document at the month's average cost computed
/// without the item itself.
void valorizaItens(Transacao& tr, const Documento& doc, const EscolhaDeposito& escolha, int parametroContrapartida,
                   Table& itens, Table& TNotai, Table& TSldpr, Table& TEstProma)
{
    Banco& b = tr.banco();
    for (itens.First(); !itens.Eof(); itens.Next()) {
        edita(itens);
        const double quantidade = itens[QStringLiteral("QUANTIDADE")].AsFloat();
        itens[QStringLiteral("QUANTIDADE")].SetAsFloat(0);
        itens.Post();
        const QString anoMes = itens[QStringLiteral("ANO_MES")].AsString();
        const int produto = int(itens[QStringLiteral("Cod_Reduz")].AsInteger());
        const QString tamanho = itens[QStringLiteral("TAMANHO")].AsString();
        try {
            RecalculaCustoMedio(tr, periodoDoMes(anoMes), produto, produto, TNotai, TEstProma, TSldpr);
        } catch (const ErroRegistroBloqueado&) {
            throw FalhaCadeia(QStringLiteral("Existe outro usuário alterando este registro"));
        }

        std::optional<double> unitario = custoUnitario(b, doc.filial, anoMes, produto, tamanho, 1);
        if (!unitario && escolha.deposito != 0)
            unitario = custoUnitario(b, doc.filial, anoMes, produto, tamanho, escolha.deposito);
        if (!unitario && parametroContrapartida == 19) {
            const QVariant ultimo = b.escalar(QStringLiteral("SELECT ULTIMOCUST FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                                              {doc.filial, produto});
            unitario = ultimo.isNull() ? 0.0 : ultimo.toDouble();
        }
        edita(itens);
        itens[QStringLiteral("QUANTIDADE")].SetAsFloat(quantidade);
        itens[QStringLiteral("VLR_CUSTO")].SetAsFloat(ArredondaAbnt(4, unitario.value_or(0) * quantidade));
        itens.Post();
        ponto("valoriza");
    }
}

/// The counterpart's header, created with the document's values when it
/// does not exist; an existing one keeps its first values.
void garanteCabecalho(Table& cabecalhos, const Documento& doc, const EscolhaDeposito& escolha, int fatModNf)
{
    if (cabecalhos.FindKey(doc.chaveContrapartida()))
        return;
    cabecalhos.Append();
    const QStringList chave = {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"};
    const QVariantList valores = doc.chaveContrapartida();
    for (int i = 0; i < chave.size(); ++i)
        cabecalhos[chave[i]].SetValue(valores[i]);
    if (transferenciaPedeDeposito(fatModNf))
        cabecalhos[QStringLiteral("Nat_Oper")].SetAsInteger(escolha.cfop);
    cabecalhos[QStringLiteral("DT_EMISSAO")].SetAsDate(doc.dtEntrada);
    cabecalhos[QStringLiteral("DT_LANCAM")].SetAsDate(QDate::currentDate());
    cabecalhos[QStringLiteral("Est_Hist")].SetAsInteger(doc.histTrans);
    cabecalhos[QStringLiteral("SISTEMA")].SetAsString(doc.sistema);
    cabecalhos.Post();
}

struct Linha {
    QString anoMes;
    int produto = 0;
    QString tamanho;
    int depositoDocumento = 0;
    int depositoContrapartida = 0;
};

/// Writes the counterpart's items (the earlier ones are gone by then).
/// Returns each item's balance rows, on both sides.
std::vector<Linha> escreveItens(const Documento& doc, const EscolhaDeposito& escolha, int parametroContrapartida,
                                int fatModNf, Table& itens, Table& contrapartida)
{
    std::vector<Linha> linhas;
    const DefTabela& def = contrapartida.def();
    for (itens.First(); !itens.Eof(); itens.Next()) {
        const int numItem = int(itens[QStringLiteral("Num_Item")].AsInteger());
        QVariantList chave = doc.chaveContrapartida();
        chave << numItem;
        if (!contrapartida.FindKey(chave)) {
            contrapartida.Append();
            for (int k = 0; k < def.chave.size(); ++k)
                contrapartida[def.chave[k]].SetValue(chave[k]);
            contrapartida.Post();
        }
        edita(contrapartida);
        const int depositoDocumento = int(itens[QStringLiteral("Cod_Deposi")].AsInteger());
        const int deposito = transferenciaMantemDeposito(fatModNf) ? depositoDocumento : escolha.deposito;
        contrapartida[QStringLiteral("Parametro")].SetAsInteger(parametroContrapartida);
        contrapartida[QStringLiteral("Cod_Deposi")].SetAsInteger(deposito);
        for (const char* campo : kCamposCopiados)
            contrapartida[QString::fromLatin1(campo)].SetValue(itens[QString::fromLatin1(campo)].Value());
        contrapartida.Post();

        linhas.push_back({itens[QStringLiteral("ANO_MES")].AsString(), int(itens[QStringLiteral("Cod_Reduz")].AsInteger()),
                          itens[QStringLiteral("TAMANHO")].AsString(), depositoDocumento, deposito});
    }
    return linhas;
}

/// The item numbers of the document and of its counterpart as they stand,
/// and the balance rows the earlier counterpart's items moved: deleted by
/// the chain, they are rebuilt with the new ones even where the new items
/// no longer reach (another deposit chosen, an item dropped).
struct ItensDaCadeia {
    std::vector<int> documento, contrapartida;
    std::vector<ChaveSaldo> saldosAntigos;
};

/// Every balance row the chain writes, locked before its first write: both
/// deposits of each item and those of the earlier counterpart's items (the
/// rebuild) and every row of the item's product
/// in the month (the valuation rewrites them all). Another station's
/// transfer or save of the same products waits here for this one's commit,
/// whatever the order of its items, instead of holding a row this chain
/// needs while waiting for one this chain holds. The same read gives the
/// item numbers of both documents.
ItensDaCadeia travaSaldosDaCadeia(Transacao& tr, const Documento& doc, const EscolhaDeposito& escolha, int fatModNf)
{
    Banco& b = tr.banco();
    b.garanteTabela(QStringLiteral("Sldpr"));
    const bool mantem = transferenciaMantemDeposito(fatModNf);
    const QVariant dia = b.paraMotor(doc.dtEntrada, TipoCampo::Date);
    std::vector<ChaveSaldo> chaves;
    ItensDaCadeia itens;
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT ANO_MES, Cod_Reduz, TAMANHO, Cod_Deposi, Tipo_Nota, Num_Item FROM Notai "
                                                    "WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota IN (?, 0) AND Cod_Clifor = ? "
                                                    "AND DT_ENTRADA = ?"),
                                     {doc.filial, doc.numNota, doc.tipoNota, doc.codClifor, dia});
    while (q.next()) {
        if (q.value(4).toInt() != doc.tipoNota) {
            itens.contrapartida.push_back(q.value(5).toInt());
            itens.saldosAntigos.push_back({q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt()});
            chaves.push_back(itens.saldosAntigos.back());
            continue;
        }
        itens.documento.push_back(q.value(5).toInt());
        const ChaveSaldo k{q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toInt()};
        chaves.push_back(k);
        chaves.push_back({k.anoMes, k.codReduz, k.tamanho, mantem ? k.codDeposi : escolha.deposito});
    }
    q = b.executaPreparada(QStringLiteral("SELECT DISTINCT s.Cod_Reduz, s.Tamanho, s.Cod_Deposi FROM Sldpr s JOIN Notai i ON "
                                          "s.Ano_Mes = i.ANO_MES AND s.Cod_Reduz = i.Cod_Reduz WHERE s.Filial = ? AND "
                                          "i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND "
                                          "i.DT_ENTRADA = ?"),
                           {contexto().FilialAtual, doc.filial, doc.numNota, doc.tipoNota, doc.codClifor, dia});
    while (q.next())
        chaves.push_back({QString(), q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
    TravaSaldosEstoque(tr, chaves);
    return itens;
}

/// The record locks of the counterpart's items, its earlier ones (deleted)
/// and one per item of the document (written), all in one statement and
/// in one order before the chain's first write, handed to the cursor that
/// writes them. A record held elsewhere stops the chain with nothing
/// written; the locks go back with the chain's commit (`comACadeia`) or,
/// undone, when its scope ends, and the data layer keeps them held until
/// the transaction they were given back in ends.
class TravasContrapartida {
public:
    TravasContrapartida(Banco& b, Table& contrapartida) : b_(b), cursor_(contrapartida) {}
    ~TravasContrapartida()
    {
        adotaTravas(cursor_, {});
        try {
            b_.liberaTudo(dono());
        } catch (...) {
        }
    }
    void trava(const Documento& doc, const ItensDaCadeia& itens)
    {
        QList<Banco::RegistroTrava> registros;
        for (const std::vector<int>* lista : {&itens.contrapartida, &itens.documento})
            for (int numItem : *lista) {
                QVariantList chave = doc.chaveContrapartida();
                chave << numItem;
                registros.append(registroTrava(cursor_, chave));
            }
        std::sort(registros.begin(), registros.end());
        registros.erase(std::unique(registros.begin(), registros.end()), registros.end());
        if (!b_.travaRegistros(registros, dono()).isEmpty())
            throw FalhaCadeia(QStringLiteral("Existe outro usuário alterando este registro"));
        adotaTravas(cursor_, registros);
    }
    /// Given back inside the chain, free the moment it commits: a station
    /// whose chain waited on this one's balance locks asks for them next.
    void comACadeia()
    {
        adotaTravas(cursor_, {});
        dialeto::liberaComACadeia(b_, dono());
    }

private:
    quint64 dono() const { return quint64(reinterpret_cast<quintptr>(&cursor_)); }
    Banco& b_;
    Table& cursor_;
};

/// Deletes the counterpart's earlier items, those whose locks the chain
/// holds: one a station appended meanwhile is left as it is.
void apagaItensAntigos(Banco& b, const Documento& doc, const std::vector<int>& itens)
{
    if (itens.empty())
        return;
    QVariantList valores{doc.filial, doc.numNota, doc.codClifor, b.paraMotor(doc.dtEntrada, TipoCampo::Date)};
    QString marcas;
    for (int numItem : itens) {
        marcas += marcas.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        valores << numItem;
    }
    b.executa(QStringLiteral("DELETE FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = 0 AND Cod_Clifor = ? "
                             "AND DT_ENTRADA = ? AND Num_Item IN (%1)")
                  .arg(marcas),
              valores);
}

/// Rebuilds the rows (locked already), tells a negative balance as the
/// routines do, and leaves the caller's balance cursor on the last one.
void refazSaldos(Transacao& tr, const std::vector<ChaveSaldo>& chaves, Table& TSldpr)
{
    if (chaves.empty())
        return;
    for (const SaldoMes& s : AtualizaSaldosEstoque(tr, chaves))
        avisaSaldoNegativo(s);
    if (TSldpr.Active()) {
        UsaIndice(TSldpr, QString());
        const ChaveSaldo& k = chaves.back();
        TSldpr.FindKey({contexto().FilialAtual, k.anoMes, k.codReduz, k.tamanho.isEmpty() ? QStringLiteral("") : k.tamanho,
                        k.codDeposi});
    }
}

/// Moves the counterpart into the store's directory: copied there first,
/// then deleted here, so a crash between the two never loses it.
void moveParaLoja(Banco& b, const EmpresaAnexada& loja, const Documento& doc)
{
    if (loja.eOrigem())
        return; // the store is this company: the counterpart is already there
    const QStringList campos = {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"};
    const LinhasDeTabela cab = LinhasDeTabela::comChave(b, QStringLiteral("Notas"), campos, doc.chaveContrapartida());
    const LinhasDeTabela its = LinhasDeTabela::comChave(b, QStringLiteral("Notai"), campos, doc.chaveContrapartida());
    SubstituiLinhasAnexada(b, loja, cab);
    SubstituiLinhasAnexada(b, loja, its);
    b.executa(QStringLiteral("DELETE FROM Notas WHERE ") + cab.onde, cab.valores);
    b.executa(QStringLiteral("DELETE FROM Notai WHERE ") + its.onde, its.valores);
}

void cancelaEdicao(std::initializer_list<DataSet*> dataSets)
{
    for (DataSet* ds : dataSets) {
        try {
            if (ds->State() == dsEdit || ds->State() == dsInsert)
                ds->Cancel();
        } catch (...) {
        }
    }
}

} // namespace

std::function<void(const char*)>& marcoTransferencia()
{
    static std::function<void(const char*)> marco;
    return marco;
}

bool transferenciaPedeDeposito(int fatModNf) { return !instalacoes::TransferenciaSemEscolha.contains(fatModNf); }

bool transferenciaMantemDeposito(int fatModNf) { return instalacoes::TransferenciaMantemDeposito.contains(fatModNf); }

bool transferenciaTemContrapartida(int tipoNota) { return tipoNota != 0; }

QString avisoTransferenciaTipoZero()
{
    return QStringLiteral("Esta nota (tipo 0) é a contrapartida de uma transferência: nenhuma contrapartida é gerada "
                          "para ela.");
}

bool GeraMovimentoTransferencia(const EscolhaDeposito& escolha, Table& TNotas, Table& TNotai, Table& THistEst,
                                Table& TSldpr, Table& TEstProma, int parametro)
{
    registraTabelasEstoque();
    Banco& b = TNotas.banco();
    const int fatModNf = contexto().FatModNf;

    if (!transferenciaTemContrapartida(int(TNotas[QStringLiteral("Tipo_Nota")].AsInteger()))) {
        dialogos().avisa(avisoTransferenciaTipoZero());
        return true;
    }
    const int estHist = int(TNotas[QStringLiteral("Est_Hist")].AsInteger());
    if (!THistEst.Active())
        THistEst.Open();
    if (!THistEst.FindKey({estHist})) {
        dialogos().mostra(QStringLiteral("Historico nao cadastrado:") + QString::number(estHist));
        return true;
    }
    Documento doc;
    doc.histTrans = int(THistEst[QStringLiteral("Hist_Trans")].AsInteger());
    doc.filial = int(TNotas[QStringLiteral("Filial")].AsInteger());
    doc.numNota = int(TNotas[QStringLiteral("Num_Nota")].AsInteger());
    doc.tipoNota = int(TNotas[QStringLiteral("Tipo_Nota")].AsInteger());
    doc.codClifor = int(TNotas[QStringLiteral("Cod_Clifor")].AsInteger());
    doc.dtEntrada = TNotas[QStringLiteral("DT_ENTRADA")].AsDate();
    doc.sistema = TNotas[QStringLiteral("SISTEMA")].AsString();
    doc.loja = int(TNotas[QStringLiteral("Loja")].AsInteger());
    const int parametroContrapartida = parametro == 19 ? 69 : 19;

    Table itens(QStringLiteral("Notai"), &b);
    Table cabecalhos(QStringLiteral("Notas"), &b);
    Table contrapartida(QStringLiteral("Notai"), &b);

    // Messages of the routines wait for the end of the transaction (the
    // data layer holds them); the store is attached before it begins
    // (SQLite attaches outside one).
    std::optional<EmpresaAnexada> loja;
    if (instalacoes::TransferenciaNaLoja.contains(fatModNf))
        loja.emplace(b, DiretorioDaLoja(doc.loja, fatModNf), QStringList{QStringLiteral("Notas"), QStringLiteral("Notai")});
    try {
        Transacao tr(b);
        const ItensDaCadeia itensDaCadeia = travaSaldosDaCadeia(tr, doc, escolha, fatModNf);
        TravasContrapartida travas(b, contrapartida);
        travas.trava(doc, itensDaCadeia);
        if (TNotas.State() == dsEdit || TNotas.State() == dsInsert)
            TNotas.Post();

        QVariantList fim = doc.chave();
        itens.SetRange(doc.chave(), fim);
        itens.Open();

        cabecalhos.Open();
        garanteCabecalho(cabecalhos, doc, escolha, fatModNf);

        apagaItensAntigos(b, doc, itensDaCadeia.contrapartida);

        valorizaItens(tr, doc, escolha, parametroContrapartida, itens, TNotai, TSldpr, TEstProma);
        itens.Refresh();
        contrapartida.Open();
        const std::vector<Linha> linhas = escreveItens(doc, escolha, parametroContrapartida, fatModNf, itens, contrapartida);
        itens.Close();
        contrapartida.Close();
        // The balance layer rebuilds each row once, whatever the repeats.
        std::vector<ChaveSaldo> ambos = itensDaCadeia.saldosAntigos, doOutroLado;
        for (const Linha& l : linhas) {
            ambos.push_back({l.anoMes, l.produto, l.tamanho, l.depositoDocumento});
            ambos.push_back({l.anoMes, l.produto, l.tamanho, l.depositoContrapartida});
            doOutroLado.push_back({l.anoMes, l.produto, l.tamanho, l.depositoContrapartida});
        }
        refazSaldos(tr, ambos, TSldpr);

        if (loja) {
            moveParaLoja(b, *loja, doc);
            // The company's rows counted the counterpart while it was here.
            refazSaldos(tr, doOutroLado, TSldpr);
        }

        if (!TNotas.FindKey(doc.chave()))
            throw FalhaCadeia(QStringLiteral("Nota nao cadastrada"));
        edita(TNotas);
        travas.comACadeia();
        tr.confirma();
        return true;
    } catch (const FalhaCadeia& e) {
        cancelaEdicao({&itens, &contrapartida, &cabecalhos, &TSldpr, &TEstProma, &TNotai});
        if (!QString::fromUtf8(e.what()).isEmpty())
            dialogos().erro(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        cancelaEdicao({&itens, &contrapartida, &cabecalhos, &TSldpr, &TEstProma, &TNotai});
        dialogos().erro(mensagemErro(e));
    }
    dialogos().erro(QStringLiteral("A transferência não foi gravada."));
    return false;
}

} // namespace krav
