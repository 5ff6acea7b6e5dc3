#include "invoicing/alteracao/alteracao_nota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/banco.h"
#include "data/catalogo.h"
#include "data/consulta_linhas.h"
#include "data/dialeto.h"
#include "data/motor_direto.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/inclusao/TfoEscolheNota.h"
#include "invoicing/gravacao/conhecimento.h"
#include "invoicing/gravacao/conhecimento_tela.h"
#include "invoicing/itens/escrita_itens.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/gravacao/travas_registros.h"
#include "invoicing/impostos/importacao_item.h"
#include "invoicing/impostos/impostos_colunas.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/tela/instalacoes_fatura.h"
#include "invoicing/itens/itens_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "products/tabelas_produtos.h"
#include "services/parametros.h"
#include "services/processamento.h"
#include "services/registro.h"

#include <QDialog>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <type_traits>
#include <variant>
#include <memory>
#include <optional>

namespace krav {

bool alteracaoMostraEscolhaSerie(int fatModNf, const QString& nomeFilial)
{
    if (fatModNf == instalacoes::EscolhaSerieSalvoFilial)
        return nomeFilial.left(6).toUpper() != instalacoes::FilialSemEscolhaSerie;
    return EscolhaSerieNaAlteracao.contains(fatModNf);
}

Moeda quantidadeEmVenda(Moeda quantidade, Moeda conversao)
{
    return conversao == Moeda() ? quantidade : quantidade / conversao;
}

namespace {

const QString kOndeDocumento =
    QStringLiteral("Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
const QString kChaveLista = QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor;DT_ENTRADA");

quint64 donoAlteracao()
{
    static std::atomic<quint64> dono{0xA1000000ULL};
    return ++dono;
}

/// One item's new values, computed before the transaction, and what its
/// rows held of the columns written (none: the row was not read).
struct ItemValorado {
    int numItem = 0;
    CamposEscritos item, extensao;
    const ValorGuardado *atualItem = nullptr, *atualExtensao = nullptr;
};

/// The item and extension columns the engine writes, read with the rows
/// so that what still holds its value is not written again.
const ColunasGuardadas& escritasItem()
{
    // Those the engine also reads come from the columns before them.
    static const ColunasGuardadas c(QStringLiteral("Notai"), colunasEscritasItemImposto(), colunasItemImposto(), 1);
    return c;
}

const ColunasGuardadas& escritasExtensao()
{
    static const ColunasGuardadas c(QStringLiteral("NOTAI3"), colunasEscritasExtensaoImposto(), colunasExtensaoImposto(), 1);
    return c;
}

/// Rows kept in the order read, found by a number (an item's, a
/// product's): the numbers mostly come in order, so they are sorted once,
/// if at all, and searched; a number read twice finds its last row.
template <class T>
class PorNumero {
public:
    void reserva(qsizetype n)
    {
        linhas_.reserve(size_t(n));
        chaves_.reserve(size_t(n));
    }
    T& poe(int numero, T linha)
    {
        if (!chaves_.empty() && chaves_.back().first > numero)
            emOrdem_ = false;
        chaves_.emplace_back(numero, linhas_.size());
        linhas_.push_back(std::move(linha));
        return linhas_.back();
    }
    const T* acha(int numero) const
    {
        if (!emOrdem_) {
            // Stable: of a number read twice the last row stays last.
            std::stable_sort(chaves_.begin(), chaves_.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            emOrdem_ = true;
        }
        const auto it = std::upper_bound(chaves_.begin(), chaves_.end(), numero,
                                         [](int n, const auto& c) { return n < c.first; });
        if (it == chaves_.begin() || std::prev(it)->first != numero)
            return nullptr;
        return &linhas_[std::prev(it)->second];
    }

private:
    std::vector<T> linhas_;
    mutable std::vector<std::pair<int, size_t>> chaves_;
    mutable bool emOrdem_ = true;
};

/// The rows an altered document's items are valued from, read once per
/// table by statements kept prepared on the connection; each item's are
/// then found in memory.
class LinhasRevaloracao {
public:
    /// `previstos`: about how many items there are (the tables' rows go to
    /// hashes sized once); none: as many as the items read.
    LinhasRevaloracao(Banco& b, const QVariantList& chave, DocumentoImpostos documento,
                      std::optional<qsizetype> previstos)
        : documento_(std::move(documento))
    {
        const auto reserva = [this](qsizetype n, bool itens) {
            if (itens) {
                itens_.reserva(n);
                numeros_.reserve(size_t(n));
                guardadosItens_.reserve(size_t(n) * escritasItem().tamanho());
                return;
            }
            extensoes_.reserva(n);
            guardadosExtensoes_.reserve(size_t(n) * escritasExtensao().tamanho());
            produtos_.reserva(n);
            aliquotas_.reserve(n);
        };
        if (previstos)
            reserva(*previstos, true);
        // Only what the engine reads of each, then the columns the engine
        // writes, as they stand; each list with its number of columns.
        struct Lista {
            QString colunas;
            int quantas;
        };
        const auto lista = [&b](const char* chave, const QStringList& outras, const ColunasGuardadas* escritas) {
            Lista r{QLatin1String(chave), 1};
            for (const QString& c : outras) {
                r.colunas += QStringLiteral(", ") + c;
                ++r.quantas;
            }
            if (escritas)
                for (const QString& c : escritas->colunas()) {
                    r.colunas += QStringLiteral(", ") + b.nomeSql(c);
                    ++r.quantas;
                }
            return r;
        };
        static const Lista itens = lista("Num_Item", colunasItemImposto(), &escritasItem());
        static const Lista extensoes = lista("Num_Item", colunasExtensaoImposto(), &escritasExtensao());
        static const Lista produtos = lista("Cod_Reduz", colunasProdutoImposto() + QStringList{QStringLiteral("CONVERSAO")},
                                            nullptr);
        static const Lista aliquotas =
            lista("Cod_Reduz",
                  {QStringLiteral("REGIAOFISC"), QStringLiteral("BASEICMS"), QStringLiteral("ALIQUOTA"),
                   QStringLiteral("PercSubst"), QStringLiteral("ModBc"), QStringLiteral("ModBcST"),
                   QStringLiteral("CstICMS"), QStringLiteral("Base_IsentaOutras")},
                  nullptr);
        static const QString deItens = QStringLiteral("FROM Notai WHERE ") + kOndeDocumento;
        static const QString deExtensoes = QStringLiteral("FROM NOTAI3 WHERE ") + kOndeDocumento;
        static const QString deProdutos =
            QStringLiteral("FROM Estproma WHERE Filial = ? AND Cod_Reduz IN (SELECT Cod_Reduz FROM Notai WHERE ")
            + kOndeDocumento + QStringLiteral(")");
        static const QString deAliquotas =
            QStringLiteral("FROM Aliqbase WHERE Filial = ? AND Cod_Reduz IN (SELECT Cod_Reduz FROM Notai WHERE ")
            + kOndeDocumento + QStringLiteral(")");
        // The readers below keep rows in memory only: each row is handed
        // as the engine makes it.
        const int escritasDoItem = 1 + int(colunasItemImposto().size());
        ConsultaLinhasNoPasso(b, itens.colunas, itens.quantas, deItens, chave, [&](const LinhaConsulta& l) {
            const int numItem = int(l.inteiro(0));
            itens_.poe(numItem, {leItemImposto(l, 1), guardadosItens_.size()});
            escritasItem().leEm(l, escritasDoItem, guardadosItens_);
            numeros_.push_back(numItem);
        });
        reserva(previstos ? *previstos : qsizetype(numeros_.size()), false);
        const int escritasDaExtensao = 1 + int(colunasExtensaoImposto().size());
        ConsultaLinhasNoPasso(b, extensoes.colunas, extensoes.quantas, deExtensoes, chave, [&](const LinhaConsulta& l) {
            const int numItem = int(l.inteiro(0));
            extensoes_.poe(numItem, {leExtensaoImposto(l, 1), guardadosExtensoes_.size()});
            escritasExtensao().leEm(l, escritasDaExtensao, guardadosExtensoes_);
        });
        const QVariantList comFilial = QVariantList{chave.front()} + chave;
        const int colunaConversao = 1 + int(colunasProdutoImposto().size());
        ConsultaLinhasNoPasso(b, produtos.colunas, produtos.quantas, deProdutos, comFilial, [&](const LinhaConsulta& l) {
            const int codReduz = int(l.inteiro(0));
            produtos_.poe(codReduz, {leProdutoImposto(l, 1), l.moeda(colunaConversao)});
        });
        registraTabelasProdutos();
        b.garanteTabela(QStringLiteral("Aliqbase"));
        ConsultaLinhasNoPasso(b, aliquotas.colunas, aliquotas.quantas, deAliquotas, comFilial, [&](const LinhaConsulta& l) {
            aliquotas_.insert({int(l.inteiro(0)), l.texto(1)}, LinhaAliqBase{l.moeda(2), l.moeda(3), l.moeda(4), l.texto(5),
                                                                             l.texto(6), l.texto(7), l.texto(8)});
        });
    }

    /// What else an item's rows give: the product's stock-to-selling
    /// conversion (none: zero) and what its row and its extension row held
    /// of the columns the engine writes (`escritasItem().tamanho()` and
    /// `escritasExtensao().tamanho()` values; none when the row was not
    /// there).
    struct Achados {
        Moeda conversao;
        const ValorGuardado* item = nullptr;
        const ValorGuardado* extensao = nullptr;
    };

    /// The valuation's inputs of item `numItem`, in `entradas` (made over
    /// `documento()`), and in `achados` the rest of its rows; none when it
    /// is gone.
    EntradaImpostosItem* entrada(int numItem, EntradasDocumento& entradas, Achados& achados) const
    {
        const Item* item = itens_.acha(numItem);
        if (!item)
            return nullptr;
        const int codReduz = item->item.codReduz;
        const Extensao* extensao = extensoes_.acha(numItem);
        const Produto* produto = produtos_.acha(codReduz);
        achados.conversao = produto ? produto->conversao : Moeda();
        achados.item = guardadosItens_.data() + item->atual;
        achados.extensao = extensao ? guardadosExtensoes_.data() + extensao->atual : nullptr;
        const QHash<std::pair<int, QString>, LinhaAliqBase>* aliquotas = &aliquotas_;
        return &entradas.de(item->item, extensao ? &extensao->extensao : nullptr, produto ? &produto->produto : nullptr,
                            [aliquotas, codReduz](const QString& regiao) -> std::optional<LinhaAliqBase> {
                                const auto it = aliquotas->constFind({codReduz, regiao});
                                if (it == aliquotas->cend())
                                    return std::nullopt;
                                return *it;
                            });
    }

    const DocumentoImpostos& documento() const { return documento_; }

    /// The document's items, in the order their rows were read.
    const std::vector<int>& numeros() const { return numeros_; }

private:
    // Each row with where what it held of the columns the engine writes
    // starts, all rows' values in one block per table.
    struct Item {
        ItemImposto item;
        size_t atual;
    };
    struct Extensao {
        ExtensaoImposto extensao;
        size_t atual;
    };
    struct Produto {
        ProdutoImposto produto;
        Moeda conversao; ///< stock to selling units (none: zero)
    };
    const DocumentoImpostos documento_;
    PorNumero<Item> itens_;
    PorNumero<Extensao> extensoes_;
    PorNumero<Produto> produtos_;
    QHash<std::pair<int, QString>, LinhaAliqBase> aliquotas_;
    std::vector<int> numeros_;
    std::vector<ValorGuardado> guardadosItens_, guardadosExtensoes_;
};

} // namespace

RevaloracaoItens revaloraItensNota(MovFaturaLogica& l)
{
    RevaloracaoItens r;
    TDMMovPed& dm = l.moduloMovimento();
    Table& n = dm.TNotas;
    Banco& b = n.banco();
    const ChaveNota c = documentoDoCabecalho(n);
    const ChaveDocumento k{c.Filial, c.Num_Nota, c.Tipo_Nota, c.Cod_Clifor, c.Dt_Entrada};
    const QVariantList chave{k.filial, k.numNota, k.tipoNota, k.codClifor, b.paraMotor(k.dtEntrada, TipoCampo::Date)};
    for (const char* t : {"Notai", "NOTAI3", "Estproma"})
        b.garanteTabela(QString::fromLatin1(t));

    // Every lock first; a refused one leaves that item's taxes as they were.
    const quint64 dono = donoAlteracao();
    // Whatever the write left held, in one statement.
    LiberaTravasAoSair libera{b, dono};
    // Where locks are rows (SQLite) they are taken inside the write
    // transaction: its hold on the database keeps every other station out
    // until the commit, so the locks, the values and the writes share one
    // commit. Only when one is held elsewhere are the ones taken committed,
    // and the questions asked, outside it. Undone, the chain leaves no
    // lock row behind (`libera`, destroyed after it).
    std::optional<Transacao> cadeia;
    if (dialeto::travasSaoLinhas(b))
        cadeia.emplace(b);

    // The values are worked out item by item from the module's cursors
    // before anything is written: the engine reads the header's client and
    // state there.
    Table& cliente = dm.TClifor;
    if (!cliente.Active())
        cliente.Open();
    if (cliente.Locate(QStringLiteral("Filial;Cod_Clifor"), QVariantList{k.filial, k.codClifor})) {
        Table& estado = dm.TEstado;
        if (!estado.Active())
            estado.Open();
        estado.Locate(QStringLiteral("ESTADO"), QVariantList{cliente[QStringLiteral("ESTADO")].AsString()});
    }
    Table& i = dm.TNotai;
    if (!i.Active())
        i.Open();

    // The document's items, their extension rows, their products and
    // their tax-table rows, each table read once; the header, client, state
    // and branch once for all items. Inside the write transaction nobody
    // else writes until the commit, so the rows read there are the rows the
    // locks protect, and they name the items to lock; elsewhere the items
    // are locked first and their rows read once they are held.
    std::optional<LinhasRevaloracao> linhas;
    std::vector<int> itens;
    if (cadeia) {
        linhas.emplace(b, chave, leDocumentoImpostos(), std::nullopt);
        itens = linhas->numeros();
    } else {
        static const QString sqlNumeros = QStringLiteral("SELECT Num_Item FROM Notai WHERE ") + kOndeDocumento;
        ConsultaLinhas(b, sqlNumeros, chave, [&](const LinhaConsulta& x) { itens.push_back(int(x.inteiro(0))); });
    }

    // The free ones in one go; the question for each held one after.
    std::vector<int> travados, presos;
    {
        QList<Banco::RegistroTrava> pedidos;
        pedidos.reserve(qsizetype(itens.size()));
        for (int item : itens)
            pedidos.emplace_back(QStringLiteral("Notai"), k.textoItem(item));
        // The refused come back in the order asked, each item's text its own.
        const QList<Banco::RegistroTrava> recusados = b.travaRegistros(pedidos, dono);
        qsizetype proximo = 0;
        for (size_t p = 0; p < itens.size(); ++p) {
            const bool recusado = proximo < recusados.size() && recusados[proximo] == pedidos[qsizetype(p)];
            proximo += recusado;
            (recusado ? presos : travados).push_back(itens[p]);
        }
    }
    if (!presos.empty() && cadeia) {
        cadeia->confirma();
        cadeia.reset();
    }
    for (int item : presos) {
        bool travou = false;
        while (!travou && PerguntaRegistroBloqueado())
            travou = b.travaRegistro(QStringLiteral("Notai"), k.textoItem(item), dono);
        if (travou)
            travados.push_back(item);
        else
            r.pulados << item;
    }
    std::sort(travados.begin(), travados.end());
    // Outside the transaction another station may have written while a
    // question waited: the rows are read again now that all are held.
    if (!linhas || !presos.empty())
        linhas.emplace(b, chave, leDocumentoImpostos(), qsizetype(itens.size()));

    std::vector<ItemValorado> valorados;
    valorados.reserve(travados.size());
    CamposEscritos cabecalho;
    // The item cursor moved by the import routine is read again below.
    bool cursorMovido = false;
    // One entry for all the items: what they share is set once.
    EntradasDocumento entradas(linhas->documento());
    for (int item : travados) {
        LinhasRevaloracao::Achados achados;
        EntradaImpostosItem* lida = linhas->entrada(item, entradas, achados);
        if (!lida)
            continue;
        EntradaImpostosItem& e = *lida;
        const Moeda conversao = achados.conversao;
        // Stored quantities are in stock units; the engine prices selling units.
        e.item.quantidade = quantidadeEmVenda(e.item.quantidade, conversao);
        ResultadoImpostosItem v = calculaImpostosItem(e);
        if (v.importacao) {
            // The import routine reads the item's own row on the module's
            // cursor (rare: imports only), in an entry of its own.
            cursorMovido = true;
            if (!i.Locate(QStringLiteral("Num_Item"), QVariantList{item}))
                continue;
            EntradaImpostosItem daImportacao = leEntradaImpostosItem();
            daImportacao.item.quantidade = quantidadeEmVenda(daImportacao.item.quantidade, conversao);
            const ResultadoImportacaoItem imp = calculaImpostosImportacaoItem(leEntradaImportacaoItem(daImportacao));
            for (const QString& erro : imp.erros)
                dialogos().erro(erro);
            v = imp.r;
        }
        valoresImpostoItem() = v.valores;
        for (const QString& m : v.mensagens)
            dialogos().mostra(m);
        cabecalho.mescla(v.cabecalho);
        valorados.push_back({item, std::move(v.item), std::move(v.extensao), achados.item, achados.extensao});
        l.RecalculaImpostosItem = false;
    }

    try {
        if (!cadeia)
            cadeia.emplace(b);
        // Only the fields whose value differs from the row's are written;
        // an item whose rows already hold every value is not written at all.
        EscritaLinhasItens itens(b, QStringLiteral("Notai"), chave, false, &escritasItem()),
            extensoes(b, QStringLiteral("NOTAI3"), chave, true, &escritasExtensao());
        for (const ItemValorado& v : valorados) {
            const bool item = itens.gravaMudados(v.numItem, v.item, v.atualItem, escritasItem().tamanho());
            const bool extensao =
                extensoes.gravaMudados(v.numItem, v.extensao, v.atualExtensao, escritasExtensao().tamanho());
            r.alterados += item || extensao;
        }
        dialeto::liberaComACadeia(b, dono);
        cadeia->confirma();
        cadeia.reset();
    } catch (const std::exception& e) {
        cadeia.reset();
        r.alterados = 0;
        dialogos().erro(QStringLiteral("Os itens não foram recalculados; nada foi alterado.\r") + QString::fromUtf8(e.what()));
        r.gravou = false;
        return r;
    }
    r.valorados = int(valorados.size());
    if (!cabecalho.vazio()) {
        if (n.State() != dsEdit && n.State() != dsInsert)
            n.Edit();
        gravaCamposEscritos(n, cabecalho);
    }
    // The screen's item cursor shows the rows again only when they changed.
    if (r.alterados > 0 || cursorMovido)
        i.Refresh();
    return r;
}

void MovFaturaLogica::BotaoAlterarClick()
{
    Contexto& ctx = contexto();
    Table& notas = dm_.TNotas;
    if (!notas.Active() || notas.IsEmpty())
        return;
    guardaPosicaoLista();
    // However the alteration stops, a clone's pass past the right does not
    // outlive it.
    bool aceita = false;
    struct FimClonagem {
        bool& aceita;
        bool& clonagem;
        ~FimClonagem()
        {
            if (!aceita)
                clonagem = false;
        }
    } fimClonagem{aceita, ClonagemEmAndamento};

    auto campo = [&](const char* nome) -> Field& { return notas[QLatin1String(nome)]; };
    if (!ValidaDataProcessamento(QStringLiteral("FATURAMENTO"), campo("DT_ENTRADA").AsDate()))
        return;
    if (!ClonagemEmAndamento && !temPermissao(QStringLiteral("EditarNotaFiscal"), true))
        return;
    if (campo("SISTEMA").AsString() != QLatin1String("F")) {
        dialogos().mostra(QStringLiteral("Nota selecionada não pertence ao Faturamento!"));
        return;
    }

    tela_.mostraPainelCstNf(campo("Tipo_Nota").AsInteger() == 4);
    ChaveNotaLista = documentoDoCabecalho(notas);
    const ChaveNota k = ChaveNotaLista;
    const QVariantList chaveLista{k.Filial, k.Tipo_Nota, k.Num_Nota, k.Cod_Clifor, k.Dt_Entrada};
    if (!TrocaIndiceTabela(notas, QString()))
        return;
    notas.SetFilter(QStringLiteral("Filial = ?"), {ctx.FilialAtual});
    notas.SetFiltered(true);
    tela_.listaPorOrdem(QStringLiteral("Nota"));
    if (!notas.Locate(kChaveLista, chaveLista)) {
        dialogos().mostra(QStringLiteral("Erro ao tentar localizar a nf para alteração!"));
        return;
    }

    Banco& b = notas.banco();
    if (parametroTelaFatura(QStringLiteral("NovoDesdobramentoDuplicataFaturamento")) && k.Dt_Entrada != hoje()) {
        for (const char* t : {"Duplicat", "Baixadpl"})
            b.garanteTabela(QString::fromLatin1(t));
        const QString sistema = campo("Nat_Oper").AsInteger() > 5000 ? QStringLiteral("0") : QStringLiteral("1");
        const QVariant baixada = b.escalar(
            QStringLiteral("SELECT 1 FROM Duplicat d JOIN Baixadpl x ON x.Filial = d.Filial AND x.SISTEMA = d.SISTEMA AND "
                           "x.Cod_Clifor = d.Cod_Clifor AND x.DUPLICATA = d.DUPLICATA AND x.DATA_ENT = d.DATA_ENT WHERE "
                           "x.VALOR > 0 AND d.Filial = ? AND d.Cod_Clifor = ? AND d.DATA_ENT = ? AND d.Nota = ? AND "
                           "d.SISTEMA = ?"),
            {k.Filial, k.Cod_Clifor, b.paraMotor(k.Dt_Entrada, TipoCampo::Date), k.Num_Nota, sistema});
        if (baixada.isValid()) {
            dialogos().mostra(QStringLiteral("Digite senha para liberar alteração em nota fiscal com duplicata já baixada!!!"));
            if (!autorizaSenha(211))
                return;
        }
    }
    if (!campo("ChaveAcesso").AsString().trimmed().isEmpty())
        dialogos().avisa(QString::fromUtf16(NotaEletronicaNaoAlterar));

    ItensDePedido = NotaComPedidosCliente = false;
    ctx.CondicaoPagamentoPedido = 0;
    TotalMaoDeObra = Moeda();
    RegravaDuplicatas = false;
    MaxItensNota = instalacoes::contem(instalacoes::ItensSemLimite, ctx.FatModNf)
                       ? 9999
                       : int(DMFilial().TFilial[QStringLiteral("FATQTITNF")].AsInteger());

    if (!autorizaSenha(77))
        return;
    if (!TravaRegistro(notas))
        return;
    ctx.TabelaLogSenha = QStringLiteral("NOTAS");
    ctx.OperacaoLogSenha.clear();
    ctx.RegistroLogSenha = QStringLiteral("Cli:") + campo("Cod_Clifor").AsString() + QStringLiteral(" / NF:") +
                           campo("Num_Nota").AsString();

    if (ctx.FatModNf == 185 || ctx.FatModNf == 82) {
        if (k.Tipo_Nota == 1)
            dialogos().mostra(QStringLiteral("NOTA FISCAL SÉRIE ÚNICA"));
        else if (k.Tipo_Nota == 3)
            dialogos().mostra(QStringLiteral("NOTA FISCAL CONSUMIDOR"));
    }

    numeracaoNota().TipoNumeracaoNota = 0;
    if (alteracaoMostraEscolhaSerie(ctx.FatModNf, ctx.NomeFilialAtual)) {
        TfoEscolheNota escolha;
        escolha.logica.temPermissao = temPermissao;
        if (dialogos().executa(escolha) != QDialog::Accepted) {
            // Back on the list row: the header's unchanged edit ends.
            if (notas.State() == dsEdit)
                notas.Cancel();
            notas.Locate(kChaveLista, chaveLista);
            return;
        }
    }
    if (ctx.SubModoFaturamento == QLatin1String("CFR"))
        numeracaoNota().TipoNumeracaoNota = 6;

    aceita = true;
    ModoEdicaoNota = QStringLiteral("A");
    RegravaDuplicatas = true;
    tela_.habilitaHistoricoEstoque(false);

    const int natureza = int(campo("Nat_Oper").AsInteger());
    const QString complemento = campo("ComplNatOp").AsString();
    b.garanteTabela(QStringLiteral("Natuoper"));
    if (!b.escalar(QStringLiteral("SELECT 1 FROM Natuoper WHERE Cod_NatOpe = ? AND COALESCE(COMPLNATOP, '') = ?"),
                   {natureza, complemento})
             .isValid())
        dialogos().mostra(QStringLiteral("Natureza de operacao nao cadastrada: ") + QString::number(natureza) +
                          QStringLiteral("-") + complemento);
    b.garanteTabela(QStringLiteral("Histest"));
    if (!b.escalar(QStringLiteral("SELECT 1 FROM Histest WHERE Est_Hist = ?"), {campo("Est_Hist").AsInteger()}).isValid())
        dialogos().erro(QStringLiteral("Historico não cadastrado."));

    b.garanteTabela(QStringLiteral("NOTAS3"));
    const QString importada =
        b.escalar(QStringLiteral("SELECT ImportadaXmlOutroSist FROM NOTAS3 WHERE ") + kOndeDocumento,
                  {k.Filial, k.Num_Nota, k.Tipo_Nota, k.Cod_Clifor, b.paraMotor(k.Dt_Entrada, TipoCampo::Date)})
            .toString();
    if (campo("Vlr_Descon").AsFloat() != 0 && importada.trimmed().isEmpty())
        revaloraItensNota(*this);

    SaidaPermitida = true;
    TotalItensNota = QuantidadeItensNota = Moeda();
    const bool ctr = ctx.SubModoFaturamento == QLatin1String("CTR");
    tela_.abasDoDocumento(ctr);
    if (!ctr) {
        MostraTotaisNota();
        return;
    }
    const std::optional<Conhecimento> c = LeConhecimento(b, k.Filial, k.Num_Nota, k.Dt_Entrada);
    if (!c) {
        dialogos().mostra(QStringLiteral("Não conseguiu encontrar o Conhecimento."));
        return;
    }
    TotalItensNota = c->vlrTotal;
    const QString classe = QStringLiteral("TfoMovConhecTransp");
    if (formularios().registrado(classe)) {
        std::unique_ptr<QObject> o(formularios().cria(classe));
        if (auto* d = qobject_cast<QDialog*>(o.get())) {
            dialogos().executa(*d);
            if (const std::optional<Conhecimento>& p = conhecimentoPendente())
                TotalItensNota = p->vlrTotal;
        }
    }
}

void MovFaturaLogica::guardaPosicaoLista()
{
    Table& notas = dm_.TNotas;
    if (notas.Active() && !notas.IsEmpty())
        PosicaoListaSalva = PosicaoLista{QStringLiteral("Nota"), documentoDoCabecalho(notas)};
    else
        PosicaoListaSalva.reset();
}

void MovFaturaLogica::restauraPosicaoListaSalva()
{
    if (!PosicaoListaSalva)
        return;
    const PosicaoLista p = *PosicaoListaSalva;
    PosicaoListaSalva.reset();
    tela_.restauraPosicaoLista(p.ordem, p.chave);
}

} // namespace krav
