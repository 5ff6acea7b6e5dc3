/*
 * Creates, changes and deletes promotions and the products in them, checking the input and
 * reporting problems through dialogs. PromocoesLogica holds the header being edited in promocao
 * and the product line in item; modo and modoItem say whether the next save inserts ('I') or
 * updates. The item methods take branch and code from promocao, so Incluir or Alterar comes first,
 * and a new header is stored with Gravar before its items. An item starts in NovoItem or
 * AlterarItem, is filled by the Saida methods and is stored by GravarItem.
 */
#include "products/promocoes.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/erros.h"
#include "data/sessao.h"
#include "products/tabelas_precos.h"

namespace krav {

namespace {

/// INSERT of `campos` and `chave`, or UPDATE of `campos` by `chave`; the
/// values are those of `campos`, then those of `chave`.
void gravaLinha(Banco& b, bool insere, const QString& tabela, const QStringList& campos, const QStringList& chave,
                const QVariantList& valores)
{
    // Fields come before keys in both statements, so one list of values fits either. For Preco and
    // Desco keyed by Filial and Codigo, the INSERT names the four columns in that order, and the
    // UPDATE reads SET Preco = ?, Desco = ? WHERE Filial = ? AND Codigo = ?. Names go into the SQL
    // text unquoted, so they must be plain column names.
    if (insere) {
        const QStringList todos = campos + chave;
        b.executa(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(tabela, todos.join(QStringLiteral(", ")),
                           QStringList(todos.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                  valores);
    } else {
        b.executa(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?")
                      .arg(tabela, campos.join(QStringLiteral(" = ?, ")), chave.join(QStringLiteral(" = ? AND "))),
                  valores);
    }
}

} // namespace

QString VerificaPromocao(const Promocao& p)
{
    if (p.nome.trimmed().isEmpty())
        return QStringLiteral("Falta informar Descrição!");
    if (!p.inicio.isValid())
        return QStringLiteral("Falta informar Data Início!");
    if (!p.fim.isValid())
        return QStringLiteral("Falta informar Data Fim!");
    // Compared once both dates are known to be valid. A promotion that starts and ends on the same
    // day passes.
    if (p.inicio > p.fim)
        return QStringLiteral("Período inválido!");
    return {};
}

int ProximoCodigoPromocao(Banco& b)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("Promocao"));
    const QVariant v = ConsultaValor(b, QStringLiteral("SELECT Codigo FROM Promocao ORDER BY Filial DESC, Codigo DESC LIMIT 1"), {});
    // An empty table counts as 0 here, so the first code is 1.
    return v.toInt() + 1;
}

ProdutoPromocao ProcuraProdutoPromocao(Banco& b, int codReduz, const Promocao& atual)
{
    registraTabelasPrecos();
    b.garanteTabela(QStringLiteral("PromocIt"));
    ProdutoPromocao r = ProdutoPromocao::Livre;
    // A product may have several rows, and one in the current promotion wins whatever the row
    // order: OutraPromocao is set only over Livre, while NestaPromocao overwrites either. Dates
    // are not looked at, so an item of a promotion that has ended still counts.
    ConsultaLinhas(b, QStringLiteral("SELECT Filial, Codigo FROM PromocIt WHERE Cod_Reduz = ?"), {codReduz},
                   [&](const LinhaConsulta& l) {
                       if (l.inteiro(0) == atual.filial && l.inteiro(1) == atual.codigo)
                           r = ProdutoPromocao::NestaPromocao;
                       else if (r == ProdutoPromocao::Livre)
                           r = ProdutoPromocao::OutraPromocao;
                   });
    return r;
}

std::optional<int> CodigoProdutoDigitado(const QString& texto)
{
    if (texto.isEmpty())
        return std::nullopt;
    // The first eight characters count, so 1234567890 is read as 12345678. SaidaCodigo catches the
    // ErroConversao of text that is not a number.
    return StrToInt(texto.left(8));
}

PromocoesLogica::PromocoesLogica() : b_(bancoEmpresa())
{
    registraTabelasPrecos();
    for (const char* t : {"Promocao", "PromocIt", "Estproma"})
        b_.garanteTabela(QString::fromLatin1(t));
}

void PromocoesLogica::Incluir()
{
    promocao = Promocao{contexto().FilialAtual, ProximoCodigoPromocao(b_), {}, {}, {}};
    modo = 'I';
}

// A missing promotion leaves both promocao and modo as they were, so the header held before stays
// the current one.
bool PromocoesLogica::Alterar(int filial, int codigo)
{
    bool achou = false;
    ConsultaLinhas(b_, QStringLiteral("SELECT Nome, Data_Inicio, Data_Fim FROM Promocao WHERE Filial = ? AND Codigo = ?"),
                   {filial, codigo}, [&](const LinhaConsulta& l) {
                       promocao = Promocao{filial, codigo, l.texto(0), l.data(1), l.data(2)};
                       achou = true;
                   });
    if (achou)
        modo = 'A';
    return achou;
}

bool PromocoesLogica::Gravar()
{
    const QString falta = VerificaPromocao(promocao);
    if (!falta.isEmpty()) {
        dialogos().mostra(falta);
        return false;
    }
    const QVariantList valores{b_.paraMotor(promocao.nome), b_.paraMotor(promocao.inicio, TipoCampo::Date),
                               b_.paraMotor(promocao.fim, TipoCampo::Date), promocao.filial, promocao.codigo};
    try {
        gravaLinha(b_, modo == 'I', QStringLiteral("Promocao"),
                   {QStringLiteral("Nome"), QStringLiteral("Data_Inicio"), QStringLiteral("Data_Fim")},
                   {QStringLiteral("Filial"), QStringLiteral("Codigo")}, valores);
    } catch (const ErroBanco& e) {
        // modo is left alone on failure, so saving again after a correction repeats the same kind
        // of statement.
        dialogos().erro(e.mensagem());
        return false;
    }
    modo = 'A'; // posted: "Produtos" goes on with the same row
    return true;
}

bool PromocoesLogica::Excluir(int filial, int codigo)
{
    if (dialogos().confirma(QStringLiteral("Confirma a exclusão do registro ?")) != Botao::Sim)
        return false;
    // Items and header go in one transaction, so a failure between the two deletes leaves both in
    // place.
    Transacao tr(b_);
    b_.executa(QStringLiteral("DELETE FROM PromocIt WHERE Filial = ? AND Codigo = ?"), {filial, codigo});
    b_.executa(QStringLiteral("DELETE FROM Promocao WHERE Filial = ? AND Codigo = ?"), {filial, codigo});
    tr.confirma();
    return true;
}

void PromocoesLogica::NovoItem()
{
    // A new item starts with the price and discount of the last one stored, which saves typing
    // when several products share them. Code 0 means no product yet, and GravarItem refuses it.
    item = ItemPromocao{0, ultimoPreco_, ultimoDesco_};
    descricaoProduto.clear();
    modoItem = 'I';
}

bool PromocoesLogica::AlterarItem(int codReduz)
{
    bool achou = false;
    ConsultaLinhas(b_, QStringLiteral("SELECT Preco, Desco FROM PromocIt WHERE Filial = ? AND Codigo = ? AND Cod_Reduz = ?"),
                   {promocao.filial, promocao.codigo, codReduz}, [&](const LinhaConsulta& l) {
                       item = ItemPromocao{codReduz, Moeda::deDouble(l.real(0)), Moeda::deDouble(l.real(1))};
                       achou = true;
                   });
    if (achou)
        modoItem = 'A';
    return achou;
}

bool PromocoesLogica::SaidaCodigo(const QString& texto)
{
    std::optional<int> codigo;
    try {
        codigo = CodigoProdutoDigitado(texto);
    } catch (const ErroConversao& e) {
        dialogos().erro(e.mensagem());
        return false;
    }
    // Leaving the box empty is allowed and changes nothing in the item.
    if (!codigo)
        return true;
    // COALESCE turns a null name into an empty text, so a product without a name is still told
    // apart from one that is not registered.
    const QVariant nome = ConsultaValor(b_, QStringLiteral("SELECT COALESCE(NOME1, '') FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                                        {contexto().FilialAtual, *codigo});
    if (!nome.isValid()) {
        dialogos().mostra(QStringLiteral("Produto sem cadastro!"));
        return false;
    }
    descricaoProduto = nome.toString();
    switch (ProcuraProdutoPromocao(b_, *codigo, promocao)) {
    case ProdutoPromocao::NestaPromocao:
        dialogos().mostra(QStringLiteral("Produto já cadastrado nesta promoção!"));
        // Dropping the code keeps GravarItem from storing the product that was just refused.
        item.codReduz = 0;
        return false;
    case ProdutoPromocao::OutraPromocao:
        dialogos().mostra(QStringLiteral("Produto já cadastrado em outra promoção!"));
        item.codReduz = 0;
        return false;
    case ProdutoPromocao::Livre: break;
    }
    item.codReduz = *codigo;
    return true;
}

// Price and discount exclude each other: a positive one clears the other. With a discount of 10
// held, a price of 5 leaves 5 and 0, while a price of 0 keeps the discount, so passing through an
// empty box loses nothing.
void PromocoesLogica::SaidaPreco(Moeda preco)
{
    item.preco = preco;
    if (preco > Moeda())
        item.desco = Moeda();
}

void PromocoesLogica::SaidaDesconto(Moeda desconto)
{
    item.desco = desconto;
    if (desconto > Moeda())
        item.preco = Moeda();
}

bool PromocoesLogica::GravarItem()
{
    if (item.codReduz == 0) {
        dialogos().mostra(QStringLiteral("Falta informar o Produto!"));
        return false;
    }
    if (item.preco == Moeda() && item.desco == Moeda()) {
        dialogos().mostra(QStringLiteral("Falta informar Preço ou Desconto!"));
        return false;
    }
    const QVariantList valores{item.preco.paraDouble(), item.desco.paraDouble(), promocao.filial, promocao.codigo, item.codReduz};
    try {
        gravaLinha(b_, modoItem == 'I', QStringLiteral("PromocIt"), {QStringLiteral("Preco"), QStringLiteral("Desco")},
                   {QStringLiteral("Filial"), QStringLiteral("Codigo"), QStringLiteral("Cod_Reduz")}, valores);
    } catch (const ErroChaveDuplicada&) {
        // Caught ahead of ErroBanco so that a repeated product gets its own message. Either
        // failure discards the typed item and starts a new one, in insert mode and with the last
        // stored values.
        dialogos().informa(QStringLiteral("Esse produto já foi incluído!"));
        NovoItem();
        return false;
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
        NovoItem();
        return false;
    }
    // Remembered after a successful save, so a rejected item does not become the starting point of
    // the next.
    ultimoPreco_ = item.preco;
    ultimoDesco_ = item.desco;
    // Neither inserting nor changing: NovoItem or AlterarItem must run before the next save, since
    // gravaLinha would treat a blank mode as an update.
    modoItem = ' ';
    return true;
}

bool PromocoesLogica::ExcluirItem(int codReduz)
{
    if (dialogos().confirma(QStringLiteral("Confirma a exclusão do registro ?")) != Botao::Sim)
        return false;
    b_.executa(QStringLiteral("DELETE FROM PromocIt WHERE Filial = ? AND Codigo = ? AND Cod_Reduz = ?"),
               {promocao.filial, promocao.codigo, codReduz});
    return true;
}

} // namespace krav
