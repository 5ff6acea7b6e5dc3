/*
 * Writes one coupon, a header and its items, as a pair of Paradox tables and hands the files over
 * to a client's folder. Each table is described by a list of columns in which every entry carries
 * both the field's definition and the function that reads its value from a row, so the table's
 * structure and its rows come from the same order. The tables are first built in a temporary
 * directory; a failure there ends the hand-off before the destination is looked up. The finished
 * files are then copied beside their targets and renamed into place in a second pass. Building
 * reports errors as text, empty meaning success, while the hand-off returns a count of failed
 * files and tells the user through dialogs.
 */
#include "services/cupom_remoto.h"

#include "core/caminhos.h"
#include "core/dialogos.h"
#include "services/tabela_paradox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <functional>
#include <memory>

#include <filesystem>

namespace krav {

namespace {

/// One field of a table and how a row gives its value.
template <typename Linha>
struct CampoPx {
    const char* nome;
    char tipo;
    // Zero in both lists for every column that is not pxfAlpha.
    int tamanho;  ///< text fields only
    // Called once for each row written; the value must suit `tipo`, since it goes on to the table
    // as it is.
    std::function<QVariant(const Linha&)> valor;
};

QVariant texto(const QString& s) { return s; }
QVariant moeda(Moeda m) { return m.paraDouble(); }
// An absent amount becomes a null QVariant, not 0.0, so a rate that was not given stays distinct
// from a rate of zero.
QVariant talvez(const std::optional<Moeda>& m) { return m ? QVariant(m->paraDouble()) : QVariant(); }

using C = CabecalhoCupomRemoto;
using I = ItemCupomRemoto;

// The five key fields come first: the primary index takes the leading ones.
const std::vector<CampoPx<C>>& camposCabecalho()
{
    // Built at the first call and kept. The position here is the column's position in the table,
    // so a new field goes after the five keys.
    static const std::vector<CampoPx<C>> campos{
        {"Filial", pxfLong, 0, [](const C& c) { return c.filial; }},
        {"Num_Nota", pxfLong, 0, [](const C& c) { return c.numNota; }},
        {"Tipo_Nota", pxfLong, 0, [](const C& c) { return c.tipoNota; }},
        {"Cod_Clifor", pxfLong, 0, [](const C& c) { return c.codClifor; }},
        {"Dt_Entrada", pxfDate, 0, [](const C& c) { return c.dtEntrada; }},
        {"Cod_Vend1", pxfLong, 0, [](const C& c) { return c.codVend1; }},
        {"Vlr_Nota", pxfCurrency, 0, [](const C& c) { return moeda(c.vlrNota); }},
        {"Icms", pxfAlpha, 1, [](const C& c) { return texto(c.icms); }},
        {"CGC", pxfAlpha, 20, [](const C& c) { return texto(c.cgc); }},
        {"Nome_Vende", pxfAlpha, 40, [](const C& c) { return texto(c.nomeVende); }},
        {"Cliente", pxfAlpha, 40, [](const C& c) { return texto(c.cliente); }},
        {"Endereco", pxfAlpha, 40, [](const C& c) { return texto(c.endereco); }},
        {"Numero", pxfAlpha, 10, [](const C& c) { return texto(c.numero); }},
        {"Bairro", pxfAlpha, 20, [](const C& c) { return texto(c.bairro); }},
        {"Cidade", pxfAlpha, 40, [](const C& c) { return texto(c.cidade); }},
        {"Estado", pxfAlpha, 2, [](const C& c) { return texto(c.estado); }},
        {"CEP", pxfAlpha, 9, [](const C& c) { return texto(c.cep); }},
        {"Telefone", pxfAlpha, 20, [](const C& c) { return texto(c.telefone); }},
        {"CNPJ", pxfAlpha, 20, [](const C& c) { return texto(c.cnpj); }},
        {"InscrEst", pxfAlpha, 20, [](const C& c) { return texto(c.inscrEst); }},
        {"Observ", pxfAlpha, 60, [](const C& c) { return texto(c.observ); }},
        {"TipoPagAlf", pxfAlpha, 1, [](const C& c) { return texto(c.tipoPagAlf); }},
        {"TipoPagNum", pxfLong, 0, [](const C& c) { return c.tipoPagNum; }},
        {"LinhaVenc", pxfAlpha, 255, [](const C& c) { return texto(c.linhaVenc); }},
        {"FormaPag", pxfAlpha, 30, [](const C& c) { return texto(c.formaPag); }},
        {"VlrDinheiro", pxfCurrency, 0, [](const C& c) { return moeda(c.vlrDinheiro); }},
        {"VlrTicket", pxfCurrency, 0, [](const C& c) { return moeda(c.vlrTicket); }},
        {"VlrValeAberto", pxfCurrency, 0, [](const C& c) { return moeda(c.vlrValeAberto); }},
        {"NumValeTroco", pxfLong, 0, [](const C& c) { return c.numValeTroco; }},
    };
    return campos;
}

/// An item with its header, as one row of the items table.
struct LinhaItem {
    // References, not copies: the header and the items must outlive the row. EscreveCupomRemoto
    // meets this because both are its caller's arguments.
    const C& c;
    const I& i;
};

const std::vector<CampoPx<LinhaItem>>& camposItens()
{
    using L = LinhaItem;
    // The header's five keys are repeated in front and Num_Item follows as the sixth, so items of
    // one coupon differ in their key only by that number.
    static const std::vector<CampoPx<L>> campos{
        {"Filial", pxfLong, 0, [](const L& l) { return l.c.filial; }},
        {"Num_Nota", pxfLong, 0, [](const L& l) { return l.c.numNota; }},
        {"Tipo_Nota", pxfLong, 0, [](const L& l) { return l.c.tipoNota; }},
        {"Cod_Clifor", pxfLong, 0, [](const L& l) { return l.c.codClifor; }},
        {"DT_ENTRADA", pxfDate, 0, [](const L& l) { return l.c.dtEntrada; }},
        {"Num_Item", pxfLong, 0, [](const L& l) { return l.i.numItem; }},
        {"Cod_Reduz", pxfLong, 0, [](const L& l) { return l.i.codReduz; }},
        {"Quantidade", pxfNumber, 0, [](const L& l) { return l.i.quantidade; }},
        {"Vlr_Descit", pxfCurrency, 0, [](const L& l) { return moeda(l.i.vlrDescit); }},
        {"Preco_Unit", pxfCurrency, 0, [](const L& l) { return moeda(l.i.precoUnit); }},
        {"Unid_Pad", pxfAlpha, 3, [](const L& l) { return texto(l.i.unidPad); }},
        {"Nivel1", pxfAlpha, 3, [](const L& l) { return texto(l.i.nivel1); }},
        {"Subst_Trib", pxfAlpha, 1, [](const L& l) { return texto(l.i.substTrib); }},
        {"BT_ICMS", pxfCurrency, 0, [](const L& l) { return talvez(l.i.btIcms); }},
        {"BI_ICMS", pxfCurrency, 0, [](const L& l) { return talvez(l.i.biIcms); }},
        {"BO_ICMS", pxfCurrency, 0, [](const L& l) { return talvez(l.i.boIcms); }},
        {"Descr_Prod", pxfAlpha, 60, [](const L& l) { return texto(l.i.descrProd); }},
        {"BaseIcms", pxfCurrency, 0, [](const L& l) { return moeda(l.i.baseIcms); }},
        {"AliqCupom", pxfCurrency, 0, [](const L& l) { return talvez(l.i.aliqCupom); }},
        {"AliqIcms", pxfCurrency, 0, [](const L& l) { return moeda(l.i.aliqIcms); }},
    };
    return campos;
}

/// One table (`nome`.db) with its rows, then its primary index (`nome`.px).
template <typename Linha>
QString escreveTabela(const QString& pasta, const QString& nome, const std::vector<CampoPx<Linha>>& campos,
                      int chaves, const std::vector<Linha>& linhas)
{
    // Filled from `campos` in order, the same order in which each row's values are gathered below.
    std::vector<CampoParadox> def;
    for (const CampoPx<Linha>& c : campos)
        def.push_back({QByteArray(c.nome), c.tipo, c.tamanho});
    TabelaParadox tabela;
    QString erro = tabela.cria(QDir(pasta).filePath(nome + QStringLiteral(".db")), def, chaves);
    // An error from creating the table keeps the loop from starting, and the first row refused
    // ends it.
    for (size_t k = 0; erro.isEmpty() && k < linhas.size(); ++k) {
        QVariantList valores;
        for (const CampoPx<Linha>& c : campos)
            valores << c.valor(linhas[k]);
        // The text given by the insertion is replaced by one that names the table.
        if (!tabela.insere(valores).isEmpty())
            erro = QStringLiteral("Não foi possível gravar em %1.db").arg(nome);
    }
    // Closing is done even after an error. Its own message counts only when nothing failed
    // earlier, so the first cause is the one reported.
    const QString fim = tabela.fecha(QDir(pasta).filePath(nome + QStringLiteral(".px")));
    return erro.isEmpty() ? fim : erro;
}

} // namespace

QString EscreveCupomRemoto(const QString& pasta, const CabecalhoCupomRemoto& cab, const std::vector<ItemCupomRemoto>& itens)
{
    std::vector<LinhaItem> linhas;
    for (const ItemCupomRemoto& i : itens)
        linhas.push_back({cab, i});
    // The header table has a single row and a key of 5 columns; the items table uses 6. The items
    // are not written when the header fails.
    QString erro = escreveTabela<C>(pasta, QStringLiteral("cfCabec"), camposCabecalho(), 5, {cab});
    if (erro.isEmpty())
        erro = escreveTabela<LinhaItem>(pasta, QStringLiteral("cfItens"), camposItens(), 6, linhas);
    return erro;
}

QString DestinoCupomRemoto(const QString& raiz)
{
    // A root of spaces alone counts as not given; any other is returned untouched, without
    // checking that it exists.
    if (!raiz.trimmed().isEmpty())
        return raiz;
    const QString cliente = caminhos::clienteRemoto();
    // Empty when there is no remote client, which EntregaCupomRemoto treats as a missing folder.
    return cliente.isEmpty() ? QString() : caminhos::achaSemCaixa(cliente, QStringLiteral("C/ECF"));
}

// Returns how many files were not delivered, 0 being success.
int EntregaCupomRemoto(const QString& raiz, const CabecalhoCupomRemoto& cab, const std::vector<ItemCupomRemoto>& itens)
{
    // The directory and its contents are deleted when this function returns, whichever way it
    // ends.
    QTemporaryDir temporaria;
    const QString erro = temporaria.isValid() ? EscreveCupomRemoto(temporaria.path(), cab, itens)
                                              : QStringLiteral("Pasta temporária indisponível");
    if (!erro.isEmpty()) {
        dialogos().erro(QString::fromUtf8("Erro na criação do cupom fiscal") + QLatin1Char('\r') + erro);
        // Nothing was delivered, so every file counts as failed.
        return int(kArquivosCupomRemoto.size());
    }
    // Each file goes under a temporary name beside its place; only when
    // the four are there do they take the places of the last hand-off, so
    // the client never finds half of one. A file that cannot be copied is
    // named, and the last whole hand-off stays.
    const QString destino = DestinoCupomRemoto(raiz);
    // Without a folder no target is resolved and each file fails in the loop below: with four
    // files the user gets four messages and the result is 4.
    const bool pastaExiste = !destino.isEmpty() && QDir(destino).exists();
    int falhas = 0;
    QStringList temporarios, alvos;
    for (const QString& nome : kArquivosCupomRemoto) {
        const QString alvo = pastaExiste ? caminhos::resolveSemCaixa(destino, nome) : QString();
        const QString novo = alvo.isEmpty() ? QString() : alvo + QStringLiteral(".tmp");
        // QFile::copy refuses to overwrite, so a .tmp left by an interrupted run has to be removed
        // first.
        const bool ok = !novo.isEmpty() && (!QFile::exists(novo) || QFile::remove(novo)) &&
                        QFile::copy(QDir(temporaria.path()).filePath(nome), novo);
        if (!ok) {
            ++falhas;
            dialogos().mostra(QString::fromUtf8("Erro na criação do cupom fiscal") + QStringLiteral(": ") + nome);
            // The remaining files are still tried, so that each one that fails is named.
            continue;
        }
        temporarios << novo;
        alvos << alvo;
    }
    if (falhas > 0) {
        // No target has been touched yet; only the new copies are removed.
        for (const QString& t : temporarios)
            QFile::remove(t);
        return falhas;
    }
    // Reached only with no failures, so both lists hold every file and `k` is also its index in
    // kArquivosCupomRemoto.
    for (qsizetype k = 0; k < alvos.size(); ++k) {
        std::error_code erroRenome;
        // Unlike QFile::rename, this replaces an existing target. With the error_code it reports
        // failure without throwing.
        std::filesystem::rename(temporarios[k].toStdString(), alvos[k].toStdString(), erroRenome);
        if (erroRenome) {
            ++falhas;
            QFile::remove(temporarios[k]);
            dialogos().mostra(QString::fromUtf8("Erro na criação do cupom fiscal") + QStringLiteral(": ") + kArquivosCupomRemoto[k]);
        }
    }
    return falhas;
}

} // namespace krav
