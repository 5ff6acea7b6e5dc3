/*
 * Copies a product's rows, or a size code's, from the working database into the databases of other
 * stores, and clones a product inside its own. ProdutoLogica::copiaParaLojas picks the copies that
 * apply; each builds its list of targets and a description of the rows, then hands both to
 * copiaParaEmpresa one target at a time through falha, which turns exceptions into a message to
 * show. The rows, once loaded, are shared by the whole loop through one optional
 * CopiaParaEmpresas. The table definitions are registered before rows are described. The clone
 * stands apart: it commits a new row first and then opens it for editing.
 */
#include "products/replicacao_produto.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/erros.h"
#include "data/sessao.h"
#include "products/cadastro_produto.h"
#include "products/tabelas_produtos.h"
#include "services/copia.h"
#include "services/diretorios_lojas.h"
#include "services/parametros.h"
#include "ui/campo_dados.h"

namespace krav {

namespace {

const QString NomeParametro = QStringLiteral("DiretoriosReplicacaoProduto");

/// Runs one target's copy; the database's message when it failed.
std::optional<QString> falha(const std::function<void()>& copia)
{
    // Turning the exception into a value lets each caller choose what a failed target means: the
    // fixed stores and the size codes stop there, the company table goes on. Anything thrown that
    // is neither ErroBanco nor a std::exception still passes through.
    try {
        copia();
        return std::nullopt;
    } catch (const ErroBanco& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

void mostraTitulo(const TituloCopia& titulo, const QString& texto)
{
    // An empty std::function would throw when called, and the callers' default argument is an
    // empty one.
    if (titulo)
        titulo(texto);
}

// Describes one table's rows of a product by their key. The same condition and values later serve
// to look for duplicates in a target, so the tables passed here need both Filial and Cod_Reduz.
LinhasDeTabela linhasDoProduto(Banco& b, const QString& tabela, int filial, int codReduz)
{
    return LinhasDeTabela::comChave(b, tabela, {QStringLiteral("Filial"), QStringLiteral("Cod_Reduz")}, {filial, codReduz});
}

/// Copies the rows into one company in a transaction of its own. An
/// alteration replaces its rows; an include only adds them, so a product
/// the company holds already fails there as a duplicate key, as the
/// inserts would.
void copiaParaEmpresa(Banco& origem, std::optional<CopiaParaEmpresas>& copia, const std::vector<LinhasDeTabela>& linhas,
                      const QString& diretorio, bool alterando)
{
    // The duplicate check is what sets an include apart, since the writing call at the end is the
    // same for both modes. A directory without a database has nothing to collide with and skips
    // it.
    if (!alterando && existeBancoDoDiretorio(diretorio)) {
        std::unique_ptr<Banco> destino = abreBancoDoDiretorio(diretorio);
        for (const LinhasDeTabela& l : linhas) {
            const DefTabela& def = Catalogo::global().obtem(l.tabela);
            destino->garanteTabela(def);
            // One matching row in one of the tables is enough to refuse the whole include, before
            // anything is written: a leftover Tamanho row stops it even when Estproma has none.
            if (destino->escalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1").arg(destino->nomeSql(def.nome), l.onde), l.valores)
                    .isValid())
                throw ErroChaveDuplicada();
        }
    }
    // The source's rows are read at the first company and serve the rest.
    if (!copia)
        copia.emplace(origem, linhas);
    // If loading the rows threw just above, the optional is still empty, so a loop that goes on to
    // the next company tries the load again.
    copia->grava(diretorio);
}

} // namespace

std::optional<std::vector<instalacoes::LojaReplicacao>> leLojasReplicacao(const QString& texto, QString* erro)
{
    std::vector<instalacoes::LojaReplicacao> r;
    // Only truly empty entries are dropped, so a trailing ";" does no harm, but "1|A; ;2|B" fails:
    // the blank middle entry survives the split and has no directory.
    const QStringList entradas = texto.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& e : entradas) {
        const QStringList partes = e.split(QLatin1Char('|'));
        instalacoes::LojaReplicacao l;
        l.numero = partes.value(0).trimmed();
        l.diretorio = partes.value(1).trimmed();
        bool ok = true;
        // An empty third part counts as absent and leaves the store number at its default: "1|A|"
        // reads like "1|A", while "1|A|x" is refused.
        if (partes.size() > 2 && !partes[2].trimmed().isEmpty())
            l.loja = partes[2].trimmed().toInt(&ok);
        // One bad entry rejects the whole text, so a partly read list never reaches the copies.
        if (l.diretorio.isEmpty() || !ok || partes.size() > 3) {
            if (erro)
                *erro = QStringLiteral("Parâmetro %1: entrada inválida \"%2\"").arg(NomeParametro, e.trimmed());
            return std::nullopt;
        }
        r.push_back(l);
    }
    return r;
}

std::vector<instalacoes::LojaReplicacao> lojasReplicacaoProduto(Banco& b, int fatModNf)
{
    std::vector<instalacoes::LojaReplicacao> padrao = instalacoes::lojasReplicacaoPadrao(fatModNf);
    // The defaults decide whether the installation takes part at all; a filled setting only
    // replaces their list and cannot switch the copies on.
    if (padrao.empty())
        return padrao;
    const QString texto = LeParametroTexto(b, QString::number(contexto().FilialAtual), NomeParametro).trimmed();
    if (texto.isEmpty())
        return padrao;
    QString erro;
    const auto lidas = leLojasReplicacao(texto, &erro);
    // Thrown as a database error so that the callers' executaComAviso handles it like a failed
    // read and they return 0.
    if (!lidas)
        throw ErroBanco(erro);
    return *lidas;
}

int CopiaProdutoLojas(Banco& origem, int codReduz, bool alterando, int fatModNf, int lojaAtual, const TituloCopia& titulo)
{
    registraTabelasProdutos();
    std::vector<instalacoes::LojaReplicacao> lojas;
    if (!executaComAviso([&] { lojas = lojasReplicacaoProduto(origem, fatModNf); }))
        return 0;
    // The stores keep their products in branch 1, whatever branch the head
    // office works in.
    const std::vector<LinhasDeTabela> linhas = {linhasDoProduto(origem, QStringLiteral("Estproma"), 1, codReduz),
                                                linhasDoProduto(origem, QStringLiteral("Tamanho"), 1, codReduz)};
    std::optional<CopiaParaEmpresas> copia;
    int feitas = 0;
    for (const auto& l : lojas) {
        // A negative store number means none was given, and such an entry is never taken for the
        // current store.
        if (l.loja >= 0 && l.loja == lojaAtual)
            continue;
        if (alterando)
            mostraTitulo(titulo, QStringLiteral("Cadastro de produtos atualizando lojas: ") + l.numero);
        mostraTitulo(titulo, QStringLiteral("Cadastro de produtos gravando lojas: ") + l.numero);
        const std::optional<QString> erro = falha([&] { copiaParaEmpresa(origem, copia, linhas, l.diretorio, alterando); });
        if (erro) {
            if (instalacoes::ProdutoCopiaLojasMensagemMoldurada.contains(fatModNf))
                dialogos().erro(QStringLiteral("Erro ao distribuir produtos nas demais bases!\r\rSql ") + (alterando ? QStringLiteral("Delete/Insert into ") : QStringLiteral("Insert into "))
                                + l.diretorio + QStringLiteral("\\Estproma.db, Tamanho.db") + QStringLiteral("\r\rMensagem : ") + *erro);
            else
                dialogos().erro(*erro);
            // Stores already written keep their copy; the ones after this are not tried, and the
            // count returned covers only those before it.
            break;
        }
        ++feitas;
    }
    mostraTitulo(titulo, QString());
    return feitas;
}

QStringList empresasReplicacao()
{
    const Contexto& c = contexto();
    QStringList r;
    const int n = std::min(c.QuantidadeEmpresas, MaximoEmpresas);
    for (int i = 0; i < n; ++i) {
        const EntradaEmpresa& e = c.TabelaEmpresas[size_t(i)];
        // Text that is no number converts to 0, so such a company is skipped when the current
        // store is 0.
        if (e.Loja.trimmed().toInt() == c.LojaAtual)
            continue;
        r << DiretorioDaEmpresa(e);
    }
    return r;
}

int ReplicaProdutoEmpresas(Banco& origem, int filial, int codReduz, bool alterando, const TituloCopia& titulo)
{
    const Contexto& c = contexto();
    if (c.DiretorioMatriz.trimmed().isEmpty())
        return 0;
    registraTabelasProdutos();
    std::vector<LinhasDeTabela> linhas;
    for (const char* t : {"Estproma", "Tamanho", "Aliqbase"})
        linhas.push_back(linhasDoProduto(origem, QString::fromLatin1(t), filial, codReduz));
    std::optional<CopiaParaEmpresas> copia;
    int feitas = 0;
    const int n = std::min(c.QuantidadeEmpresas, MaximoEmpresas);
    for (int i = 0; i < n; ++i) {
        const EntradaEmpresa& e = c.TabelaEmpresas[size_t(i)];
        if (e.Loja.trimmed().toInt() == c.LojaAtual)
            continue;
        // The position in the table, counting skipped companies: with the second of three being
        // the current store, the captions show 1 and 3.
        const QString posicao = QString::number(i + 1);
        if (alterando)
            mostraTitulo(titulo, QStringLiteral("Cadastro de produtos atualizando lojas: ") + posicao);
        mostraTitulo(titulo, QStringLiteral("Cadastro de produtos gravando lojas: ") + posicao);
        const QString diretorio = DiretorioDaEmpresa(e);
        const std::optional<QString> erro = falha([&] { copiaParaEmpresa(origem, copia, linhas, diretorio, alterando); });
        if (erro)
            dialogos().erro(QStringLiteral("Erro ao regravar produto nas demais bases!\r\rSql : ")
                            + (alterando ? QStringLiteral("DELETE/INSERT ") : QStringLiteral("INSERT "))
                            + diretorio + QStringLiteral("\\ESTPROMA.DB, TAMANHO.DB, ALIQBASE.DB\r\rErro : ") + *erro);
        else
            ++feitas;
    }
    mostraTitulo(titulo, QString());
    return feitas;
}

int ReplicaTamanhoLojas(Banco& origem, int codigo, int fatModNf)
{
    registraTabelasProdutos();
    QStringList destinos;
    if (fatModNf == 51 || fatModNf == 167) {
        std::vector<instalacoes::LojaReplicacao> lojas;
        if (!executaComAviso([&] { lojas = lojasReplicacaoProduto(origem, fatModNf); }))
            return 0;
        for (const auto& l : lojas)
            destinos << l.diretorio;
    } else {
        destinos = empresasReplicacao();
    }
    const std::vector<LinhasDeTabela> linhas = {
        LinhasDeTabela::comChave(origem, QStringLiteral("Tamanhos"), {QStringLiteral("Codigo")}, {codigo})};
    std::optional<CopiaParaEmpresas> copia;
    int feitas = 0;
    for (const QString& d : destinos) {
        // Always run as an alteration, so a code the target already holds is replaced instead of
        // refused as a duplicate.
        const std::optional<QString> erro = falha([&] { copiaParaEmpresa(origem, copia, linhas, d, true); });
        if (erro) {
            dialogos().erro(*erro);
            break;
        }
        ++feitas;
    }
    return feitas;
}

// ---- the registry's copies and clone --------------------------------------------

void ProdutoLogica::copiaParaLojas(const QString& modo)
{
    const Contexto& c = contexto();
    // Any mode other than "A" counts as an include. The code is taken from the table's current
    // row, so the cursor must still be on the saved product.
    const bool alterando = modo == QLatin1String("A");
    const int codigo = int(Tabela[QStringLiteral("Cod_Reduz")].AsInteger());
    Banco& b = Tabela.banco();
    if (!instalacoes::lojasReplicacaoPadrao(c.FatModNf).empty())
        CopiaProdutoLojas(b, codigo, alterando, c.FatModNf, c.LojaAtual, aoMudarTitulo);
    // Once, even when the installation and the shared registry both ask it.
    if (instalacoes::ProdutoReplicaEmpresas.contains(c.FatModNf) || c.ProdutoUnico)
        ReplicaProdutoEmpresas(b, c.FilialAtual, codigo, alterando, aoMudarTitulo);
}

bool ProdutoLogica::ClonarProduto1Click()
{
    if (!acessoLiberado() || editando() || !Tabela.Active() || Tabela.IsEmpty())
        return false;
    if (dialogos().confirma(QStringLiteral("Tem certeza que deseja clonar o registro selecionado?")) != Botao::Sim)
        return false;
    // Both rights are needed because the clone adds a record and then opens it for alteration.
    if (!direito(QStringLiteral("IncProdutos")) || !direito(QStringLiteral("EditarProduto")))
        return false;
    const QString erroClone = QStringLiteral("Erro ao clonar produto!\r\r");
    Banco& b = Tabela.banco();
    const int filial = contexto().FilialAtual;
    const int origem = int(Tabela[QStringLiteral("Cod_Reduz")].AsInteger());
    int novo = 0;
    try {
        Transacao tr(b);
        if (!b.escalar(QStringLiteral("SELECT 1 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"), {filial, origem}).isValid()) {
            // Nothing was written; ending the transaction here keeps it from staying open while
            // the message waits for the user.
            tr.confirma();
            dialogos().erro(erroClone + QStringLiteral("Erro ao posicionar no produto para copia!"));
            return false;
        }
        // The highest code is taken within the branch: with 120 as the highest, the clone gets
        // 121. The check above guarantees at least one row, so MAX is not NULL.
        novo = b.escalar(QStringLiteral("SELECT MAX(Cod_Reduz) FROM Estproma WHERE Filial = ?"), {filial}).toInt() + 1;
        // Every field of the row, DataCadastro included; only the code is new.
        const DefTabela& def = Catalogo::global().obtem(QStringLiteral("Estproma"));
        QStringList colunas, valores;
        for (const DefCampo& f : def.campos) {
            colunas << b.nomeSql(f.nome);
            // Both lists grow in the same pass, so each value stays under its column: Filial is
            // copied from itself while Cod_Reduz becomes the parameter. The cast gives that
            // parameter a type, which a bare one in a SELECT list lacks.
            valores << (f.nome.compare(QLatin1String("Cod_Reduz"), Qt::CaseInsensitive) == 0 ? QStringLiteral("CAST(? AS INTEGER)") : b.nomeSql(f.nome));
        }
        // The new code is bound first because its marker, in the SELECT list, comes before the two
        // of the WHERE.
        b.executa(QStringLiteral("INSERT INTO Estproma (%1) SELECT %2 FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?")
                      .arg(colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", "))),
                  {novo, filial, origem});
        tr.confirma();
    } catch (const ErroBanco& e) {
        dialogos().erro(erroClone + e.mensagem());
        return false;
    }
    bool achou = false;
    if (!executaComAviso([&] {
            reaplicaFiltro();
            mudaOrdem(0);
            achou = Tabela.Locate(QStringLiteral("Filial;Cod_Reduz"), {filial, novo});
        }))
        return false;
    // The clone is already committed by now, so false from here on does not mean that no row was
    // created.
    if (!achou)
        return false;
    dialogos().informa(QString::fromUtf8("Registro clonado com sucesso! Clique em GRAVAR na próxima tela para concluir!"));
    if (!BotaoAlterarClick())
        return false;
    // Set only once the alteration has begun, and before the callback, so that a screen refreshing
    // itself there finds the cancel flag already off.
    cancelarHabilitado_ = false;
    if (aoMudarEstado)
        aoMudarEstado();
    return true;
}

} // namespace krav
