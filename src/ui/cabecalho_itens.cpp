/*
 * Runs the editing of a document made of one header row and its item rows, on top of
 * CadastroLogica. Including posts the header at once under the next number, so items can be saved
 * under a real key; cancelling that inclusion therefore has to delete the header and its items
 * again. Item work goes through itens_, which defineMestre points at the current document, and an
 * optional products table fills the open item through preencheItem. Most database steps run inside
 * executaComAviso, whose result tells the caller whether to go on. After changes to the items, the
 * total or the document, avisaItens notifies the screen.
 */
#include "ui/cabecalho_itens.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/dialeto.h"
#include "data/erros.h"
#include "services/registro.h"
#include "ui/campo_dados.h"

#include <QScopeGuard>
#include <QSqlQuery>

namespace krav {

namespace {

// Builds the base class's configuration from a copy of the header's. Pages that already have a
// visibility rule keep it and do not take part in the header/items switch unless their rule says
// so.
ConfigCadastro comPaginaItens(ConfigCabecalhoItens& c)
{
    ConfigCadastro r = c.cabecalho;
    // The header's pages and the items' page take turns.
    for (PaginaCadastro& p : r.paginas)
        if (p.visivel.isEmpty())
            p.visivel = QStringLiteral("_cabecalho");
    r.paginas.push_back({c.paginaItens, QStringLiteral("_itens")});
    // The downcast holds because this configuration is handed to the CabecalhoItensLogica
    // constructor alone, so the object passed to the rule is one of those.
    r.regras[QStringLiteral("_cabecalho")] = [](const CadastroLogica& l) {
        return !static_cast<const CabecalhoItensLogica&>(l).mostrandoItens();
    };
    r.regras[QStringLiteral("_itens")] = [](const CadastroLogica& l) {
        return static_cast<const CabecalhoItensLogica&>(l).mostrandoItens();
    };
    r.estilo = EstiloInclusao::ChavePostada;
    return r;
}

// Turns typed text into a one-value search key. " 12 " gives 12, while "12a" or an empty text
// gives no key, which makes pesquisaProduto return false without moving the product list.
std::optional<QVariantList> codigoInteiro(const QString& t)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return QVariantList{n};
}

std::optional<QVariantList> textoDigitado(const QString& t) { return QVariantList{t}; }

} // namespace

// The position in this vector is the number kept in ordemProduto_. Code order has to stay at 0
// with its empty index name, because alterarItem selects position 0 and the empty index together.
// The optional reference order goes last so that the other positions do not shift.
std::vector<OrdemPesquisa> ordensProduto(const QString& codigo, const QString& nome, const QString& referencia)
{
    std::vector<OrdemPesquisa> r{{codigo, QString(), QString(), codigoInteiro, {}},
                                 {nome, QStringLiteral("Nome"), QString(), textoDigitado, {}}};
    if (!referencia.isEmpty())
        r.push_back({referencia, QStringLiteral("referencia do produto"), QString(), textoDigitado, {}});
    return r;
}

// Each pair is a Clifor column and the header field that receives it. The SELECT list is built in
// the order of the pairs, so result column i belongs to pair i.
bool CabecalhoItensLogica::copiaCliente(int codigo, const std::vector<std::pair<QString, QString>>& campos)
{
    if (!editando() || codigo <= 0)
        return false;
    bool achou = false;
    executaComAviso([&] {
        QStringList colunas;
        for (const auto& [doCliente, doCabecalho] : campos)
            colunas << doCliente;
        QSqlQuery q = Tabela.banco().executa(
            QStringLiteral("SELECT %1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?").arg(colunas.join(QLatin1Char(','))),
            {filialDocumento(), codigo});
        if (!q.next())
            return;
        achou = true;
        for (int i = 0; i < int(campos.size()); ++i) {
            Field& f = Tabela[campos[size_t(i)].second];
            const QString v = q.value(i).toString().trimmed();
            // The text is cut to the field's size: 35 characters going into a field of size 30
            // leave the first 30. A size of 0 means the field sets no limit.
            f.SetAsString(f.Size() > 0 ? v.left(f.Size()) : v);
        }
    });
    return achou;
}

// The base class is initialised first, so comPaginaItens reads cfg while it is still whole; the
// move into cfgItens_ comes after. Swapping that order would hand the base an emptied
// configuration.
CabecalhoItensLogica::CabecalhoItensLogica(ConfigCabecalhoItens cfg, Banco* banco)
    : CadastroLogica(comPaginaItens(cfg), banco), cfgItens_(std::move(cfg))
{
    // Works on a copy: cfgItens_.itens stays as given, and removeDocumento and atualizaTotal keep
    // reading its table and master fields.
    ConfigListaDetalhe li = cfgItens_.itens;
    li.perguntaExcluir = cfgItens_.perguntaExcluirItem;
    if (cfgItens_.preencheAoGravar)
        li.antesGravar = [this](DataSet&) {
            // produtos_ is created further down and may stay null, so it is tested when the item
            // is saved and not when the handler is set.
            if (produtos_ && produtos_->Active() && !produtos_->IsEmpty() && cfgItens_.preencheItem)
                cfgItens_.preencheItem(*this, Itens(), *produtos_);
        };
    if (cfgItens_.validaItem)
        li.valida = [this](DataSet&) {
            const RecusaItem r = cfgItens_.validaItem(*this, Itens());
            // Keeps the refused field beside the message returned to the list; gravarItem clears
            // it before each attempt.
            campoRecusado_ = r.campo;
            return r.mensagem;
        };
    itens_ = std::make_unique<ListaDetalheLogica>(std::move(li), banco);
    // The returned handler owns its copy of the column list, so it can outlive this constructor.
    // Columns the opened table does not have are skipped.
    const auto titulos = [](const std::vector<std::pair<QString, QString>>& colunas) {
        return [colunas](DataSet& d) {
            for (const auto& [campo, titulo] : colunas)
                if (Field* f = d.FindField(campo))
                    f->DisplayLabel = titulo;
        };
    };
    itens_->tabela().AfterOpen = [mostra = titulos(cfgItens_.colunasItens), formatos = cfgItens_.formatosItens](DataSet& d) {
        mostra(d);
        for (const auto& [campo, formato] : formatos)
            if (Field* f = d.FindField(campo))
                f->DisplayFormat = formato;
    };
    if (cfgItens_.edicaoSobLista)
        // The fields under the list show the row it stands on, the memos
        // (written by the save, not by the cursor) included.
        Tabela.AfterScroll = [this](DataSet&) {
            // While a header is being edited the screen holds values not yet saved, and reloading
            // on a scroll would overwrite them.
            if (!editando())
                CarregaCamposTela();
        };
    if (!cfgItens_.tabelaProdutos.isEmpty()) {
        produtos_ = std::make_unique<Table>(cfgItens_.tabelaProdutos, banco);
        produtos_->AfterOpen = titulos(cfgItens_.colunasProduto);
        // Filling at save time takes precedence: with both options on, moving through the products
        // leaves the item alone.
        if (cfgItens_.preencheAoMover && !cfgItens_.preencheAoGravar)
            produtos_->AfterScroll = [this](DataSet&) { produtoMudou(); };
    }
}

// Both handlers capture this. Clearing them keeps a scroll raised during teardown from reaching
// members that are already destroyed.
CabecalhoItensLogica::~CabecalhoItensLogica()
{
    Tabela.AfterScroll = nullptr;
    if (produtos_)
        produtos_->AfterScroll = nullptr;
}

// A fixed branch above 0 wins; otherwise the session's current branch is read anew on each call.
int CabecalhoItensLogica::filialDocumento() const
{
    return cfgItens_.filialFixa > 0 ? cfgItens_.filialFixa : contexto().FilialAtual;
}

// Branch first, then the extra values. The same order is assumed by the placeholders of
// condicaoDocumento and by the field list in BotaoIncluirClick, so valoresExtra must return one
// value for each entry of camposExtra, in that order.
QVariantList CabecalhoItensLogica::chaveDocumento() const
{
    QVariantList r{filialDocumento()};
    if (cfgItens_.valoresExtra)
        r += cfgItens_.valoresExtra();
    return r;
}

// With one extra field and comNumero on, this gives three placeholders: branch, extra, number. The
// number comes last because removeDocumento binds chaveItens to the long form, while proximoNumero
// binds chaveDocumento to the short one.
QString CabecalhoItensLogica::condicaoDocumento(bool comNumero) const
{
    const Banco& b = const_cast<Table&>(Tabela).banco();
    QStringList c{b.nomeSql(cfgItens_.campoFilialDocumento) + QStringLiteral(" = ?")};
    for (const QString& e : cfgItens_.camposExtra)
        c << b.nomeSql(e) + QStringLiteral(" = ?");
    if (comNumero)
        c << b.nomeSql(cfgItens_.campoNumero) + QStringLiteral(" = ?");
    return c.join(QStringLiteral(" AND "));
}

// One above the highest number under the document key: 41 gives 42. With no rows MAX is NULL,
// which reads as 0, so numbering starts at 1. Two callers can get the same answer unless the
// numbering lock is held.
int CabecalhoItensLogica::proximoNumero()
{
    Banco& b = Tabela.banco();
    const QVariant maior = b.escalar(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %3")
                                         .arg(b.nomeSql(cfgItens_.campoNumero), b.nomeSql(config().tabela), condicaoDocumento(false)),
                                     chaveDocumento());
    return int(maior.toLongLong()) + 1;
}

// Returns 0 when the table is closed or empty; callers take a value of 0 or less as no document.
int CabecalhoItensLogica::numero()
{
    if (!Tabela.Active() || Tabela.IsEmpty())
        return 0;
    return int(Tabela[cfgItens_.campoNumero].AsInteger());
}

void CabecalhoItensLogica::avisaItens()
{
    if (aoMudarItens)
        aoMudarItens();
}

bool CabecalhoItensLogica::FormShow()
{
    if (!CadastroLogica::FormShow())
        return false;
    if (produtos_) {
        // A failure here concerns the products alone: the result is not looked at and the screen
        // still opens. ordemProdutoInicial must be a valid position unless ordensProduto is empty.
        executaComAviso([&] {
            QString cond = cfgItens_.filtroProdutos;
            produtos_->DefineFiltro(cond, {}, {QStringLiteral("Filial")}, {filialDocumento()});
            ordemProduto_ = cfgItens_.ordemProdutoInicial;
            const QString indice = cfgItens_.ordensProduto.empty() ? QString()
                                                                   : cfgItens_.ordensProduto[size_t(ordemProduto_)].indice;
            if (!TrocaIndiceTabela(*produtos_, indice))
                Abort();
        });
    }
    return true;
}

bool CabecalhoItensLogica::BotaoIncluirClick()
{
    if (!acessoLiberado() || editando() || !Tabela.Active())
        return false;
    Modo = QStringLiteral("I");
    // Every failing return below clears Modo again; the guard is dismissed once the new header is
    // found and locked.
    auto desiste = qScopeGuard([this] { Modo.clear(); });
    const QVariantList chave = chaveDocumento();
    QStringList campos{cfgItens_.campoFilialDocumento};
    campos += cfgItens_.camposExtra;
    int n = 0;
    // Two stations may read the same highest number: the loser's insert
    // breaks the key and it reads the number again.
    for (int tentativa = 0; n == 0; ++tentativa) {
        try {
            Transacao tr(Tabela.banco());
            // Stations numbering the same branch wait for one another here,
            // the highest number read only once the previous one is posted
            // (quotes and delivery vouchers share Orcam_C's numbers).
            dialeto::travaNumeracao(Tabela.banco(), config().tabela, chave);
            const int proposto = proximoNumero();
            Tabela.Append();
            for (int i = 0; i < campos.size(); ++i)
                Tabela[campos[i]].SetValue(chave[i]);
            Tabela[cfgItens_.campoNumero].SetAsInteger(proposto);
            if (cfgItens_.novoCabecalho)
                cfgItens_.novoCabecalho(*this, Tabela);
            Tabela.Post();
            tr.confirma();
            // Set after the commit, so the loop ends on a header that is really stored and every
            // exception leaves n at 0.
            n = proposto;
        } catch (const ErroChaveDuplicada&) {
            // A refused Post leaves the table in insert state, so the row is dropped before the
            // next Append. With tentativasNumero at 3, two duplicates lead to another try and the
            // third ends in the message.
            if (Tabela.State() == dsInsert)
                Tabela.Cancel();
            if (tentativa + 1 >= cfgItens_.tentativasNumero) {
                dialogos().erro(QStringLiteral("Registro ja existe - Violação de chave.\rTabela : %1").arg(config().tabela));
                return false;
            }
        } catch (const Abortar&) {
            if (Tabela.State() == dsInsert)
                Tabela.Cancel();
            return false;
        } catch (const std::exception& e) {
            if (Tabela.State() == dsInsert)
                Tabela.Cancel();
            const auto* eb = dynamic_cast<const ErroBanco*>(&e);
            dialogos().erro(eb ? eb->mensagem() : QString::fromLocal8Bit(e.what()));
            return false;
        }
    }
    bool achou = false;
    executaComAviso([&] {
        // The row is found again by its full key, as TravaRegistro acts on the row the table
        // stands on. The values follow the field names: branch, extras, number.
        achou = Tabela.Locate((campos + QStringList{cfgItens_.campoNumero}).join(QLatin1Char(';')), chave + QVariantList{n});
    });
    if (!achou || !TravaRegistro(Tabela)) {
        // The header is already committed at this point, so giving up means deleting it. The table
        // may be standing on another row, hence the delete by key and not through the cursor.
        executaComAviso([&] { removeDocumento(n, false); });
        executaComAviso([&] { reaplicaFiltro(); });
        return false;
    }
    desiste.dismiss();
    // Remembers the number this inclusion took, so that BotaoCancelarClick knows which document to
    // remove.
    incluido_ = n;
    total_ = Moeda();
    mostraItens_ = false;
    executaComAviso([&] { itens_->defineMestre(chaveItens(n)); });
    mudaEstado(true);
    avisaItens();
    return true;
}

bool CabecalhoItensLogica::BotaoAlterarClick()
{
    if (!CadastroLogica::BotaoAlterarClick())
        return false;
    // With no included number on record, cancelling an alteration leaves the stored document in
    // place.
    incluido_ = 0;
    mostraItens_ = false;
    executaComAviso([&] { itens_->defineMestre(chaveItens(numero())); });
    atualizaTotal();
    return true;
}

bool CabecalhoItensLogica::validaGravacao()
{
    return !cfgItens_.validaCabecalho || cfgItens_.validaCabecalho(*this);
}

bool CabecalhoItensLogica::BotaoGravarClick()
{
    // An item still open is saved first; one it refuses stops the save.
    if (itens_->editando() && !gravarItem())
        return false;
    if (!CadastroLogica::BotaoGravarClick())
        return false;
    // Once saved, the document is no longer removable by a later cancel. The state is reset before
    // aposGravar, so the hook sees the inclusion as finished.
    incluido_ = 0;
    mostraItens_ = false;
    avisaItens();
    if (cfgItens_.aposGravar)
        cfgItens_.aposGravar(*this);
    return true;
}

// Deletes the items and then the header in one transaction, so that neither goes without the
// other. With cabecalhoNaTabela on, the table must stand on the document, since its current row is
// the one deleted; otherwise the header is deleted by key. Errors leave as exceptions, so callers
// wrap it in executaComAviso.
void CabecalhoItensLogica::removeDocumento(int numero, bool cabecalhoNaTabela)
{
    Banco& b = Tabela.banco();
    const QVariantList chave = chaveItens(numero);
    QStringList cond;
    for (const QString& c : cfgItens_.itens.camposMestre)
        cond << b.nomeSql(c) + QStringLiteral(" = ?");
    Transacao tr(b);
    b.executa(QStringLiteral("DELETE FROM %1 WHERE %2").arg(b.nomeSql(cfgItens_.itens.tabela), cond.join(QStringLiteral(" AND "))),
              chave);
    if (marco)
        marco("itens");
    if (cabecalhoNaTabela)
        Tabela.Delete();
    else
        b.executa(QStringLiteral("DELETE FROM %1 WHERE %2").arg(b.nomeSql(config().tabela), condicaoDocumento(true)), chave);
    tr.confirma();
}

void CabecalhoItensLogica::BotaoCancelarClick()
{
    if (!editando()) {
        CadastroLogica::BotaoCancelarClick();
        return;
    }
    if (itens_->editando())
        executaComAviso([&] { itens_->cancelar(); });
    // Taken before incluido_ is cleared below and before the base class can change Modo.
    // Cancelling the inclusion of document 42 gives 42; cancelling an alteration of it gives 0,
    // and nothing is deleted.
    const int novo = Modo == QLatin1String("I") ? incluido_ : 0;
    CadastroLogica::BotaoCancelarClick();
    incluido_ = 0;
    mostraItens_ = false;
    if (novo > 0) {
        // The number was taken when "Incluir" saved the header: the header
        // and whatever items were saved under it go together.
        executaComAviso([&] { removeDocumento(novo, false); });
        executaComAviso([&] {
            reaplicaFiltro();
            if (Lista())
                abreLista(ordemDaLista());
        });
    }
    // An empty key detaches the item list from the document that was being edited.
    executaComAviso([&] { itens_->defineMestre({}); });
    total_ = Moeda();
    avisaItens();
}

bool CabecalhoItensLogica::BotaoExcluirClick()
{
    if (!acessoLiberado() || editando() || !Tabela.Active())
        return false;
    if (!Lista() && Tabela.IsEmpty())
        return false;
    if (!senha(config().senhaExcluir))
        return false;
    // The list's row (a query's): the table is put on it.
    if (Lista() && !posicionaDaLista())
        return false;
    // Held before the question, so a row another station edits is met
    // here and never after a "Sim".
    if (!TravaRegistro(Tabela))
        return false;
    // Covers a "Não" and a failed delete: the row still held in edit state is released. After a
    // successful delete the table has left that state and the guard does nothing.
    auto solta = qScopeGuard([this] {
        if (Tabela.State() == dsEdit)
            executaComAviso([&] { Tabela.Cancel(); });
    });
    if (!config().perguntaExcluir.isEmpty() && dialogos().confirma(config().perguntaExcluir) != Botao::Sim)
        return false;
    const int n = numero();
    const bool feito = executaComAviso([&] { removeDocumento(n, true); });
    if (!feito)
        return false;
    executaComAviso([&] {
        if (Lista())
            abreLista(ordemDaLista());
    });
    avisaItens();
    return true;
}

// During an edit this merely switches pages, because BotaoIncluirClick or BotaoAlterarClick has
// already pointed itens_ at the document. While browsing, the items are loaded first, and if that
// fails the header page stays.
void CabecalhoItensLogica::mostraItens(bool sim)
{
    if (mostraItens_ == sim)
        return;
    if (!editando()) {
        // Browsing: the items of the document the list stands on.
        if (!cfgItens_.itensAoNavegar || itens_->editando())
            return;
        if (sim) {
            if ((Lista() && !posicionaDaLista()) || numero() <= 0)
                return;
            if (!executaComAviso([&] { itens_->defineMestre(chaveItens(numero())); }))
                return;
            atualizaTotal();
        }
    }
    mostraItens_ = sim;
    if (aoMudarEstado)
        aoMudarEstado();
    avisaItens();
}

bool CabecalhoItensLogica::incluirItem()
{
    if (!itensLiberados() || itens_->editando())
        return false;
    if (!itens_->incluir())
        return false;
    bool ok = executaComAviso([&] {
        if (cfgItens_.novoItem)
            cfgItens_.novoItem(*this, Itens());
    });
    // The product the list already stands on raises no scroll event, so it is applied to the new
    // item by hand.
    if (ok && cfgItens_.preencheAoMover && !cfgItens_.preencheAoGravar)
        produtoMudou();
    avisaItens();
    return ok;
}

bool CabecalhoItensLogica::alterarItem()
{
    if (!itensLiberados() || !itens_->alterar())
        return false;
    // The product list stands on the item's product, in code order.
    if (produtos_ && produtos_->Active()) {
        executaComAviso([&] {
            ordemProduto_ = 0;
            // The item is already open for editing, so a scroll here would run produtoMudou and
            // replace its stored values with the product's current ones. The handler is muted
            // during the move, and the guard puts it back even when Abort leaves the block.
            const auto aviso = std::move(produtos_->AfterScroll);
            produtos_->AfterScroll = nullptr;
            auto volta = qScopeGuard([&] { produtos_->AfterScroll = aviso; });
            if (!TrocaIndiceTabela(*produtos_, QString()))
                Abort();
            produtos_->Locate(QStringLiteral("Filial;Cod_Reduz"), {filialDocumento(), Itens()[QStringLiteral("Cod_Reduz")].Value()});
        });
    }
    avisaItens();
    return true;
}

bool CabecalhoItensLogica::gravarItem()
{
    if (!itens_->editando())
        return false;
    campoRecusado_.clear();
    // Read before gravar, which ends the item's edit; aposGravarItem needs to know whether the
    // item was new.
    const bool inclusao = itens_->modo() == QLatin1String("I");
    if (!itens_->gravar()) {
        // The screen is notified of a refusal too, as campoRecusado_ may now name the field at
        // fault.
        avisaItens();
        return false;
    }
    if (cfgItens_.aposGravarItem)
        cfgItens_.aposGravarItem(*this, Itens(), inclusao);
    atualizaTotal();
    avisaItens();
    return true;
}

void CabecalhoItensLogica::cancelarItem()
{
    executaComAviso([&] { itens_->cancelar(); });
    avisaItens();
}

bool CabecalhoItensLogica::excluirItem()
{
    if (!itensLiberados() || itens_->editando())
        return false;
    if (!itens_->excluir())
        return false;
    atualizaTotal();
    avisaItens();
    return true;
}

// Runs on product scrolls as well as from incluirItem. With no item open it returns at once, so
// browsing the products changes nothing.
void CabecalhoItensLogica::produtoMudou()
{
    if (!itens_->editando() || !produtos_ || !produtos_->Active() || produtos_->IsEmpty() || !cfgItens_.preencheItem)
        return;
    executaComAviso([&] { cfgItens_.preencheItem(*this, Itens(), *produtos_); });
    avisaItens();
}

void CabecalhoItensLogica::mudaOrdemProduto(int i)
{
    if (!produtos_ || i < 0 || i >= int(cfgItens_.ordensProduto.size()))
        return;
    ordemProduto_ = i;
    if (!produtos_->Active())
        return;
    // Changing the order keeps the row: it is no choice of a product.
    const auto aviso = std::move(produtos_->AfterScroll);
    produtos_->AfterScroll = nullptr;
    auto volta = qScopeGuard([&] { produtos_->AfterScroll = aviso; });
    executaComAviso([&] {
        // The product's code is read before the index changes, since the switch may leave the
        // cursor on another row; Locate then goes back to it.
        const QVariant codigo = produtos_->IsEmpty() ? QVariant() : (*produtos_)[QStringLiteral("Cod_Reduz")].Value();
        if (!TrocaIndiceTabela(*produtos_, cfgItens_.ordensProduto[size_t(i)].indice))
            Abort();
        if (codigo.isValid())
            produtos_->Locate(QStringLiteral("Filial;Cod_Reduz"), {filialDocumento(), codigo});
    });
}

bool CabecalhoItensLogica::pesquisaProduto(const QString& texto)
{
    if (!produtos_ || !produtos_->Active() || texto.isEmpty() || cfgItens_.ordensProduto.empty())
        return false;
    const OrdemPesquisa& o = cfgItens_.ordensProduto[size_t(ordemProduto_)];
    if (!o.chave)
        return false;
    const std::optional<QVariantList> chave = o.chave(texto);
    if (!chave)
        return false;
    // The branch goes before the typed value: in branch 2, "15" in code order searches for {2,
    // 15}. The key has to match the index in use, which is why ordemProduto_ changes together with
    // it.
    return executaComAviso([&] { produtos_->FindNearest(QVariantList{filialDocumento()} + *chave); });
}

// The sum is made by the database, so an item still being edited does not count until it is saved.
// The total is zeroed first and stays zero when there is no document, no expression or a failed
// query.
void CabecalhoItensLogica::atualizaTotal()
{
    total_ = Moeda();
    const int n = numero();
    if (n <= 0 || cfgItens_.expressaoTotal.isEmpty())
        return;
    executaComAviso([&] {
        Banco& b = Tabela.banco();
        QStringList cond;
        for (const QString& c : cfgItens_.itens.camposMestre)
            cond << b.nomeSql(c) + QStringLiteral(" = ?");
        // expressaoTotal goes into the statement as SQL text, so it may be a calculation over
        // several columns. For a document without items SUM yields NULL, which becomes 0.
        const QVariant soma = b.escalar(QStringLiteral("SELECT SUM(%1) FROM %2 WHERE %3")
                                            .arg(cfgItens_.expressaoTotal, b.nomeSql(cfgItens_.itens.tabela),
                                                 cond.join(QStringLiteral(" AND "))),
                                        chaveItens(n));
        total_ = Moeda::deDouble(soma.toDouble());
    });
    avisaItens();
}

QString CabecalhoItensLogica::textoTotal() const { return Format(QStringLiteral("%14.2n"), {total_}); }

} // namespace krav
