#include "ui/modelo_dataset.h"

#include "data/catalogo.h"
#include "data/erros.h"

#include <algorithm>

namespace krav {

namespace {
// a cell's alignment, asked at every paint: made once
constexpr Qt::Alignment kADireita = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kAEsquerda = Qt::AlignLeft | Qt::AlignVCenter;
const QVariant kSemAlinhamento;
const QVariant kDireita = QVariant::fromValue(kADireita);
const QVariant kEsquerda = QVariant::fromValue(kAEsquerda);
} // namespace

ModeloDataSet::ModeloDataSet(QObject* parent) : QAbstractTableModel(parent) {}

ModeloDataSet::~ModeloDataSet() = default;

void ModeloDataSet::setDataSet(DataSet* ds)
{
    if (ds == dataSet())
        return;
    vinculo_.liga(ds);
    somaCamposLidos();
    recarrega(pagina_, true);
}

void ModeloDataSet::setCampos(const QStringList& nomes)
{
    nomes_ = nomes;
    geracaoColunas_ = 0; // found again by the new names
    somaCamposLidos();
    recarrega(int(linhas_.size()));
}

void ModeloDataSet::setTamanhoPagina(int n) { pagina_ = std::max(n, 1); }

Field* ModeloDataSet::campo(int coluna) const
{
    return coluna >= 0 && coluna < int(colunas_.size()) ? colunas_[size_t(coluna)] : nullptr;
}

void ModeloDataSet::resolveColunas()
{
    // The kept texts are laid out by the columns: dropped with them. Their
    // strings stay, to be written over by the next texts made (a change of
    // order or a reload takes no new block for a text the view has let go),
    // and so do the columns the view has asked for while they are the same
    // fields (the first row read again makes them in one go).
    esqueceTextos();
    // A reload of the same fields (an order switch, "Atualizar") keeps the
    // columns found: the dataset's field list is the one they were found in.
    const DataSet* ds = dataSet();
    if (ds && !colunas_.empty() && ds->geracaoCampos() == geracaoColunas_)
        return;
    geracaoColunas_ = ds ? ds->geracaoCampos() : 0;
    formatosTextos_.clear();
    const std::vector<Field*> antes = std::exchange(colunas_, camposDasColunas());
    if (colunas_ != antes)
        pedidas_.clear();
    numericas_.clear();
    for (const Field* f : colunas_)
        numericas_.push_back(tipoNumerico(f->DataType()));
}

std::vector<Field*> ModeloDataSet::camposDasColunas() const
{
    std::vector<Field*> r;
    DataSet* ds = dataSet();
    if (!ds)
        return r;
    if (nomes_.isEmpty()) {
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i).FieldKind() == TipoDeCampo::Dados)
                r.push_back(&ds->Fields(i));
        return r;
    }
    // Called from the dataset's notices, so a name it lacks (the calling
    // screen's slip) must not throw through Open: it is left out.
    for (const QString& n : nomes_) {
        if (Field* f = ds->FindField(n))
            r.push_back(f);
        else
            qWarning("ModeloDataSet: %s has no field %s", qPrintable(ds->Name), qPrintable(n));
    }
    return r;
}

void ModeloDataSet::somaCamposLidos()
{
    // A table that reads only some fields reads the grid's columns too,
    // from its first page when told before it opens.
    auto* t = dynamic_cast<Table*>(dataSet());
    if (!t || t->CamposLidos().isEmpty() || t->TableName().isEmpty())
        return;
    const DefTabela& d = t->def();
    QStringList lidos = t->CamposLidos();
    const qsizetype antes = lidos.size();
    if (nomes_.isEmpty()) {
        for (const auto& c : d.campos)
            lidos << c.nome;
    } else {
        // The grid's columns are nearly always among the names read already,
        // written alike and in the same order: each is looked for first just
        // after the last one found, then among them all; the layout's long
        // list is searched only for the others.
        qsizetype proxima = 0;
        const auto lido = [&lidos, antes, &proxima](const QString& n) {
            for (qsizetype i = proxima; i < antes && i < proxima + 2; ++i)
                if (lidos[i] == n) {
                    proxima = i + 1;
                    return true;
                }
            for (qsizetype i = 0; i < antes; ++i)
                if (lidos[i].size() == n.size() && (lidos[i] == n || lidos[i].compare(n, Qt::CaseInsensitive) == 0)) {
                    proxima = i + 1;
                    return true;
                }
            return false;
        };
        for (const QString& n : nomes_)
            if (!lido(n) && d.posicao(n) >= 0 && !lidos.contains(n, Qt::CaseInsensitive))
                lidos << n;
    }
    if (lidos.size() > antes)
        t->SetCamposLidos(lidos);
}

std::vector<DataSet::Registro> ModeloDataSet::lidas(std::vector<DataSet::Registro> linhas) const
{
    // Each cell is formatted by lending its row to the dataset, which
    // widens a row shorter than its slots (calculated and look-up fields
    // after the data) on every lend: widened once here instead.
    if (DataSet* ds = dataSet()) {
        const int largura = ds->FieldCount() + 1;
        for (auto& r : linhas)
            if (r.size() < largura)
                r.resize(largura);
    }
    return linhas;
}

void ModeloDataSet::recarrega(int quantas, bool primeira)
{
    beginResetModel();
    linhas_.clear();
    esqueceTextos();
    fim_ = true;
    inicio_ = true;
    atual_ = -1;
    DataSet* ds = dataSet();
    if (ds && ds->Active()) {
        resolveColunas();
        // A reload that landed away from the list's start (an order standing
        // on its last row or on a client's first, a reload at the row the
        // user stood on) read the page there: the grid shows those rows, as
        // the cursor holds them, instead of reading from the start again.
        // So is a cursor opened there (OpenEm) or standing there when the
        // grid is first bound to it, with no rows of the grid to keep.
        int atual = -1;
        bool inicio = false, fim = false;
        if (ds->recargaPousada() || primeira) {
            auto guardadas = ds->linhasGuardadas(pagina_, atual, inicio, fim);
            if (ds->recargaPousada() || !inicio)
                linhas_ = lidas(std::move(guardadas));
        }
        if (!linhas_.empty()) {
            fim_ = fim;
            inicio_ = inicio;
            // Standing on the list's last row with nothing held before it:
            // the page is filled with the rows before it, so the grid ends
            // at the list's end instead of showing that row alone.
            if (fim && !inicio && linhas_.size() == 1 && pagina_ > 1) {
                auto antes = lidas(ds->leLinhasAntes(linhas_.front(), pagina_ - 1));
                inicio_ = int(antes.size()) < pagina_ - 1;
                atual += int(antes.size());
                linhas_.insert(linhas_.begin(), std::make_move_iterator(antes.begin()), std::make_move_iterator(antes.end()));
            }
            atual_ = atual;
        } else {
            // Reloading what the view had keeps the user's place after a post.
            const int n = std::max(quantas, pagina_);
            linhas_ = lidas(ds->leLinhas(nullptr, n));
            fim_ = int(linhas_.size()) < n;
            inicio_ = true;
            atual_ = localizaAtual();
            if (atual_ < 0)
                atual_ = leAteAtual(false);
        }
    } else {
        colunas_.clear();
        geracaoColunas_ = 0;
        numericas_.clear();
        esqueceTextos();
        textos_.clear();
        formatosTextos_.clear();
    }
    endResetModel();
    if (atual_ < 0)
        atual_ = ancoraNaAtual();
    emit linhaAtualMudou(atual_);
}

int ModeloDataSet::ancoraNaAtual()
{
    // The current row lies past what reading on reaches (a search far down
    // a large list, its last row): the rows shown start at it, so the user
    // sees where the cursor stands, not the list's first rows.
    DataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->State() != dsBrowse || ds->IsEmpty() || colunas_.empty())
        return -1;
    // The cursor holds the rows from it on (the search read them): they
    // are handed on, and only what it lacks is read. A search's page of the
    // grid's height is enough; whether more follow is left to fetchMore, so
    // a keystroke costs the seek's statement alone.
    auto novas = lidas(ds->leLinhasDesdeAtual(pagina_ + 1, pagina_));
    const bool fim = int(novas.size()) < pagina_;
    // The current row is the list's last (a search past every key lands
    // there): the page is filled with the rows before it, so the grid ends
    // at the list's end instead of showing that one row alone, as if the
    // list held nothing else. Rows from a row further up are shown from it.
    std::vector<DataSet::Registro> antes;
    if (fim && novas.size() == 1 && pagina_ > 1)
        antes = lidas(ds->leLinhasAntes(novas.front(), pagina_ - 1));
    const int atual = int(antes.size());
    beginResetModel();
    fim_ = fim;
    inicio_ = !antes.empty() && int(antes.size()) < pagina_ - 1;
    linhas_ = std::move(antes);
    linhas_.insert(linhas_.end(), std::make_move_iterator(novas.begin()), std::make_move_iterator(novas.end()));
    esqueceTextos();
    atual_ = -1;
    endResetModel();
    return linhas_.empty() ? -1 : atual;
}

int ModeloDataSet::localizaAtual() const
{
    DataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->State() == dsInsert || ds->IsEmpty() || linhas_.empty())
        return -1;
    // A table's row is its key (the rest may have been edited since it was
    // read); a query's row is its values. Walking the grid moves one row at
    // a time: look beside the last one first.
    return ds->posicaoDaAtual(linhas_, atual_);
}

void ModeloDataSet::defineAtual(int linha)
{
    if (linha == atual_)
        return;
    const int antes = atual_;
    atual_ = linha;
    // The current row paints from the dataset's fields while it is edited.
    for (int l : {antes, atual_})
        if (l >= 0 && !colunas_.empty()) {
            esqueceTextos(l);
            emit dataChanged(index(l, 0), index(l, int(colunas_.size()) - 1));
        }
    emit linhaAtualMudou(atual_);
}

void ModeloDataSet::mudouLinhaAtual()
{
    if (atual_ >= 0 && !colunas_.empty()) {
        esqueceTextos(atual_);
        emit dataChanged(index(atual_, 0), index(atual_, int(colunas_.size()) - 1));
    }
}

void ModeloDataSet::avisoDataSet(DataSet& ds, AvisoDataSet a)
{
    switch (a) {
    case AvisoDataSet::Abriu:
    case AvisoDataSet::Fechou:
        recarrega(pagina_, true);
        break;
    case AvisoDataSet::Recarregou:
        recarrega(int(linhas_.size()));
        break;
    case AvisoDataSet::Rolou: {
        // A search grid goes straight to the row a seek stood on; other
        // grids first read on toward it.
        int i = localizaAtual();
        if (i < 0 && !recomeca_)
            i = leAteAtual(true);
        if (i < 0)
            i = ancoraNaAtual();
        defineAtual(i);
        break;
    }
    case AvisoDataSet::Estado:
        // Insert leaves the loaded rows; cancel or post brings the cursor back.
        if (ds.State() == dsInsert)
            defineAtual(-1);
        else if (ds.State() == dsBrowse)
            defineAtual(localizaAtual());
        mudouLinhaAtual();
        break;
    case AvisoDataSet::CampoMudou:
        mudouLinhaAtual();
        break;
    }
}

void ModeloDataSet::vaiParaLinha(int linha)
{
    DataSet* ds = dataSet();
    if (!ds || linha < 0 || linha >= int(linhas_.size()) || linha == atual_)
        return;
    // A copy: posting a pending edit first reloads the rows.
    const DataSet::Registro r = linhas_[size_t(linha)];
    ds->vaiPara(r);
}

bool ModeloDataSet::emEdicao() const
{
    const DataSet* ds = dataSet();
    return ds && ds->State() == dsEdit;
}

QString ModeloDataSet::textoPedido(int linha, int coluna) const
{
    Field* f = campo(coluna);
    if (!f || linha < 0 || linha >= int(linhas_.size()))
        return QString();
    DataSet& ds = f->dataSet();
    if (linha == atual_ && ds.State() == dsEdit)
        return f->DisplayText();
    if (f->FieldKind() == TipoDeCampo::Calculado)
        return linha == atual_ ? f->DisplayText() : QString();
    if (f->FieldKind() != TipoDeCampo::Dados)
        return ds.textoEm(linhas_[size_t(linha)], *f);
    return textoGuardado(linha, coluna);
}

const QString& ModeloDataSet::textoGuardado(int linha, int coluna) const
{
    const size_t largura = colunas_.size();
    // A screen may give a column another mask at any time: the texts made
    // with the one before are made again. The mask is kept shared, so one
    // changed in place detaches from this copy and cannot come back at the
    // same address with other text.
    const QString& formato = colunas_[size_t(coluna)]->DisplayFormat;
    if (formatosTextos_.size() != largura || formato.constData() != formatosTextos_[size_t(coluna)].constData()
        || formato.size() != formatosTextos_[size_t(coluna)].size()) {
        esqueceTextos();
        formatosTextos_.clear();
        for (Field* f : colunas_)
            formatosTextos_.push_back(f->DisplayFormat);
    }
    const size_t celulas = linhas_.size() * largura;
    if (feitos_.size() < celulas) {
        feitos_.resize(celulas, 0);
        // Texts of rows dropped are kept to be written over: a block the
        // view no longer holds takes the next row's text in place.
        if (textos_.size() < celulas)
            textos_.resize(celulas);
    }
    const size_t inicio = size_t(linha) * largura;
    const size_t i = inicio + size_t(coluna);
    if (!feitos_[i]) {
        // The view asks for the same columns on every row it paints: a row's
        // first miss makes the texts of every column asked so far, each run
        // of them in one call (the row's page found once a run).
        if (pedidas_.size() != largura)
            pedidas_.assign(largura, 0);
        pedidas_[size_t(coluna)] = 1;
        DataSet& ds = colunas_[size_t(coluna)]->dataSet();
        const DataSet::Registro& r = linhas_[size_t(linha)];
        for (size_t c = 0; c < largura;) {
            if (!pedidas_[c] || feitos_[inicio + c]) {
                ++c;
                continue;
            }
            size_t fim = c + 1;
            while (fim < largura && pedidas_[fim] && !feitos_[inicio + fim])
                ++fim;
            ds.textosEm(r, colunas_.data() + c, int(fim - c), &textos_[inicio + c]);
            std::fill(feitos_.begin() + qsizetype(inicio + c), feitos_.begin() + qsizetype(inicio + fim), char(1));
            c = fim;
        }
    }
    return textos_[i];
}

void ModeloDataSet::esqueceTextos(int linha) const
{
    const size_t largura = colunas_.size();
    if (linha < 0) {
        feitos_.clear();
        estiloFeito_.clear();
        return;
    }
    if (const size_t inicio = size_t(linha) * largura; inicio < feitos_.size())
        std::fill_n(feitos_.begin() + qsizetype(inicio), std::min(largura, feitos_.size() - inicio), char(0));
    if (size_t(linha) < estiloFeito_.size())
        estiloFeito_[size_t(linha)] = 0;
}

void ModeloDataSet::setRegraEstilo(RegraEstilo regra)
{
    regraEstilo_ = std::move(regra);
    estiloFeito_.clear();
}

const EstiloLinha& ModeloDataSet::estiloPedido(int linha) const
{
    static const EstiloLinha simples;
    if (!regraEstilo_ || linha < 0 || size_t(linha) >= linhas_.size())
        return simples;
    // The row in edit paints from the fields, its look with it.
    if (linha == atual_ && emEdicao()) {
        estiloEmEdicao_ = regraEstilo_(*this, linha);
        return estiloEmEdicao_;
    }
    EstiloLinha e = regraEstilo_(*this, linha);
    // sized after the rule: a text it reads may drop every kept look (a
    // column's mask changed)
    if (estiloFeito_.size() < linhas_.size()) {
        estiloFeito_.resize(linhas_.size(), 0);
        estilos_.resize(linhas_.size());
    }
    estilos_[size_t(linha)] = std::move(e);
    estiloFeito_[size_t(linha)] = 1;
    return estilos_[size_t(linha)];
}

int ModeloDataSet::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(linhas_.size()); }

int ModeloDataSet::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(colunas_.size()); }

QVariant ModeloDataSet::data(const QModelIndex& indice, int papel) const
{
    // A view's delegate asks seven roles of every cell at every paint: the
    // kept text and the alignment are answered here, the rest out of line.
    if (papel == Qt::DisplayRole) {
        // (an index out of range, or of no cell, is never kept)
        if (const QString* feito = textoFeito(indice.row(), indice.column()))
            return QVariant(*feito);
        return dadoPedido(indice, papel);
    }
    if (papel == Qt::TextAlignmentRole)
        return alinhamento(indice);
    if (papel == Qt::EditRole)
        return dadoPedido(indice, papel);
    return QVariant();
}

void ModeloDataSet::multiData(const QModelIndex& indice, QModelRoleDataSpan papeis) const
{
    for (QModelRoleData& d : papeis)
        switch (d.role()) {
        // The delegate hands the same span to every cell: the text and the
        // alignment go into the values the cell before left there.
        case Qt::DisplayRole:
            if (const QString* feito = textoFeito(indice.row(), indice.column()))
                d.setData(*feito);
            else
                d.data() = dadoPedido(indice, Qt::DisplayRole);
            break;
        case Qt::TextAlignmentRole:
            if (!indice.isValid())
                d.clearData();
            else
                d.setData(aDireita(indice.column()) ? kADireita : kAEsquerda);
            break;
        case Qt::EditRole:
            d.data() = dadoPedido(indice, Qt::EditRole);
            break;
        default:
            // never set here: nothing to drop unless another caller's
            if (d.data().isValid())
                d.clearData();
        }
}

const QVariant& ModeloDataSet::alinhamento(const QModelIndex& indice) const
{
    if (!indice.isValid())
        return kSemAlinhamento;
    return aDireita(indice.column()) ? kDireita : kEsquerda;
}

QVariant ModeloDataSet::dadoPedido(const QModelIndex& indice, int papel) const
{
    if (!indice.isValid())
        return QVariant();
    if (papel == Qt::DisplayRole)
        return textoPedido(indice.row(), indice.column());
    // the editor starts from the stored value, not its display format
    if (Field* f = campo(indice.column()); f && editavel(indice.column())) {
        if (indice.row() == atual_ && f->dataSet().State() != dsInsert)
            return f->AsString();
        return texto(indice.row(), indice.column());
    }
    return QVariant();
}

void ModeloDataSet::setCamposEditaveis(const QStringList& nomes)
{
    editaveis_.clear();
    for (const QString& n : nomes)
        editaveis_ << n.toLower();
}

bool ModeloDataSet::editavel(int coluna) const
{
    // asked for every cell a view paints (its flags): most grids type nothing
    if (editaveis_.isEmpty())
        return false;
    const Field* f = campo(coluna);
    return f && f->FieldKind() == TipoDeCampo::Dados && editaveis_.contains(f->FieldName().toLower());
}

Qt::ItemFlags ModeloDataSet::flags(const QModelIndex& indice) const
{
    // a table model's own (QAbstractTableModel::flags), asked twice of every
    // painted cell
    if (indice.model() != this || !indice.isValid())
        return Qt::NoItemFlags;
    constexpr Qt::ItemFlags leitura = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // most grids type nothing: no call to ask so
    if (editaveis_.isEmpty() || !editavel(indice.column()))
        return leitura;
    return leitura | Qt::ItemIsEditable;
}

bool ModeloDataSet::setData(const QModelIndex& indice, const QVariant& valor, int papel)
{
    Field* f = campo(indice.column());
    if (!indice.isValid() || papel != Qt::EditRole || !f || !editavel(indice.column()) || indice.row() >= int(linhas_.size()))
        return false;
    pendente_ = Pendente{linhas_[size_t(indice.row())], f->FieldName(), valor.toString()};
    QMetaObject::invokeMethod(this, [this] { gravaPendente(); }, Qt::QueuedConnection);
    return true;
}

bool ModeloDataSet::gravaPendente()
{
    if (!pendente_)
        return true;
    const Pendente p = std::move(*pendente_);
    pendente_.reset();
    return gravaNoRegistro(p.linha, p.campo, p.texto);
}

bool ModeloDataSet::gravaCelula(int linha, int coluna, const QString& texto)
{
    Field* f = campo(coluna);
    if (!f || !editavel(coluna) || linha < 0 || linha >= int(linhas_.size()))
        return false;
    // copies: the write reloads the rows and may make the fields again
    return gravaNoRegistro(linhas_[size_t(linha)], f->FieldName(), texto);
}

bool ModeloDataSet::gravaNoRegistro(const DataSet::Registro& linha, const QString& nome, const QString& texto)
{
    DataSet* ds = dataSet();
    if (!ds || !ds->Active())
        return false;
    const bool ok = executaComAviso([&] {
        ds->vaiPara(linha);
        Field& alvo = ds->FieldByName(nome);
        // Leaving a cell untouched writes nothing (and takes no lock).
        if (ds->State() == dsBrowse && alvo.AsString() == texto)
            return;
        if (aceitaCelula && !aceitaCelula(alvo, texto))
            Abort();
        escreveTexto(alvo, texto);
        ds->Post();
    });
    // A refused value must not stay pending on the row for the next move
    // to post.
    if (!ok && (ds->State() == dsEdit || ds->State() == dsInsert))
        executaComAviso([ds] { ds->Cancel(); });
    return ok;
}

QVariant ModeloDataSet::headerData(int secao, Qt::Orientation orientacao, int papel) const
{
    if (orientacao != Qt::Horizontal || (papel != Qt::DisplayRole && papel != Qt::UserRole))
        return QAbstractTableModel::headerData(secao, orientacao, papel);
    Field* f = campo(secao);
    if (!f)
        return QVariant();
    // The user role names the field, so saved layouts survive equal titles.
    if (papel == Qt::UserRole)
        return f->FieldName();
    const QString titulo = titulos_.value(f->FieldName().toLower());
    if (!titulo.isEmpty())
        return titulo;
    return f->DisplayLabel.isEmpty() ? f->FieldName() : f->DisplayLabel;
}

void ModeloDataSet::setTitulo(const QString& campo, const QString& titulo)
{
    titulos_.insert(campo.toLower(), titulo);
    if (const int c = nomes_.indexOf(campo, 0); c >= 0)
        emit headerDataChanged(Qt::Horizontal, c, c);
}

int ModeloDataSet::leAteAtual(bool avisa)
{
    // A search may stand the dataset on a row past those read (the first
    // page is only as large as the grid): read on to it, as far as a list
    // always held, instead of showing no current row.
    DataSet* ds = dataSet();
    int i = -1;
    while (i < 0 && !fim_ && !linhas_.empty() && int(linhas_.size()) < kLinhasAteAtual && ds && ds->Active()
           && ds->State() != dsInsert && !ds->IsEmpty()) {
        const int falta = kLinhasAteAtual - int(linhas_.size());
        auto novas = lidas(ds->leLinhas(&linhas_.back(), falta));
        fim_ = int(novas.size()) < falta;
        if (novas.empty())
            break;
        const int primeira = int(linhas_.size());
        if (avisa)
            beginInsertRows(QModelIndex(), primeira, primeira + int(novas.size()) - 1);
        for (auto& r : novas)
            linhas_.push_back(std::move(r));
        if (avisa)
            endInsertRows();
        i = localizaAtual();
    }
    return i;
}

int ModeloDataSet::leAntesDaPrimeira()
{
    DataSet* ds = dataSet();
    if (inicio_ || linhas_.empty() || !ds || !ds->Active() || ds->State() != dsBrowse)
        return 0;
    auto antes = lidas(ds->leLinhasAntes(linhas_.front(), pagina_));
    inicio_ = int(antes.size()) < pagina_;
    if (antes.empty())
        return 0;
    const int n = int(antes.size());
    beginInsertRows(QModelIndex(), 0, n - 1);
    linhas_.insert(linhas_.begin(), std::make_move_iterator(antes.begin()), std::make_move_iterator(antes.end()));
    // The kept texts are laid out by row: made again as the view asks.
    esqueceTextos();
    if (atual_ >= 0)
        atual_ += n;
    endInsertRows();
    return n;
}

bool ModeloDataSet::canFetchMore(const QModelIndex& pai) const
{
    return !pai.isValid() && !fim_ && !linhas_.empty();
}

void ModeloDataSet::fetchMore(const QModelIndex& pai)
{
    DataSet* ds = dataSet();
    if (!canFetchMore(pai) || !ds || !ds->Active())
        return;
    auto novas = lidas(ds->leLinhas(&linhas_.back(), pagina_));
    fim_ = int(novas.size()) < pagina_;
    if (novas.empty())
        return;
    const int primeira = int(linhas_.size());
    beginInsertRows(QModelIndex(), primeira, primeira + int(novas.size()) - 1);
    for (auto& r : novas)
        linhas_.push_back(std::move(r));
    endInsertRows();
    // The dataset may be standing on a row that has only now been read.
    if (atual_ < 0)
        defineAtual(localizaAtual());
}

} // namespace krav
