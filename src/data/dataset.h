#pragma once
// Cursors over the company's tables and queries, in the event-driven model
// the screens are written in: a dataset walks rows in an order, holds the
// current row, goes into edit or insert state and posts it back, and calls
// handlers around each step. Rows are fetched from the engine in pages as
// the cursor moves; ranges, filters and master links are WHERE clauses.

#include "data/banco.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <utility>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace krav {

class DataSet;
class MascaraFloat;
class PaginaBruta;
struct IndiceNomes;

enum DataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum class TipoDeCampo { Dados, Calculado, Lookup };

class Field {
public:
    const QString& FieldName() const { return nome_; }
    TipoCampo DataType() const { return tipo_; }
    int Size() const { return tamanho_; }
    TipoDeCampo FieldKind() const { return kind_; }
    bool Calculated() const { return kind_ != TipoDeCampo::Dados; }
    DataSet& dataSet() const { return *ds_; }

    bool IsNull() const;
    QVariant Value() const; // null when empty
    QString AsString() const;
    qint64 AsInteger() const;
    double AsFloat() const;
    double AsCurrency() const; // four decimals
    QDate AsDate() const;
    QTime AsTime() const;
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;
    /// Text as the user sees it, with DisplayFormat when one is set.
    QString DisplayText() const;

    void SetValue(const QVariant& v);
    /// Whether SetValue(v) would leave the row as it stands: this edit has
    /// written the field already (the post writes it either way), it holds
    /// `v` of the same kind, and no OnChange watches it. A caller that puts
    /// the same values on every keystroke skips the write and its notices.
    bool jaGuarda(const QVariant& v) const;
    void SetAsString(const QString& s);
    void SetAsInteger(qint64 v) { SetValue(QVariant(v)); }
    void SetAsFloat(double v) { defineReal(v); }
    void SetAsCurrency(double v) { defineReal(v); }
    void SetAsDate(const QDate& d) { SetValue(d.isValid() ? QVariant(d) : QVariant()); }
    void SetAsDateTime(const QDateTime& d) { SetValue(d.isValid() ? QVariant(d) : QVariant()); }
    void SetAsTime(const QTime& t) { SetValue(t.isValid() ? QVariant(t) : QVariant()); }
    void SetAsBoolean(bool b) { SetValue(QVariant(b)); }
    void SetAsBytes(const QByteArray& b) { SetValue(QVariant(b)); }
    void Clear() { SetValue(QVariant()); }

    QString DisplayLabel;
    QString DisplayFormat; // mask such as "#,##0.00" or "dd/mm/yyyy"
    bool Required = false;
    std::function<void(Field&)> OnChange;
    /// A calculated field's own part of OnCalcFields, for a cursor that
    /// calculates on reading: a read of this field alone runs only this
    /// (the row's other calculated fields wait for their own reads), a read
    /// of the whole row still runs OnCalcFields. It must set this field
    /// from the row's own fields as OnCalcFields would.
    std::function<void(DataSet&)> Calculo;

    /// A look-up field's definition: the value of LookupResultField in
    /// LookupDataSet (or LookupTable) at the row whose LookupKeyFields equal
    /// this dataset's KeyFields.
    struct DefLookup {
        QString KeyFields;
        QString LookupTable;
        DataSet* LookupDataSet = nullptr;
        QString LookupKeyFields;
        QString LookupResultField;
    };
    /// Kept apart from the field: a cursor has a hundred data fields and
    /// few look-ups, and every field it opens is made and written whole.
    DefLookup& lookup();
    /// Empty for a field that is no look-up.
    const DefLookup& lookup() const;

    /// Every cursor opened makes its fields anew: their memory is kept for
    /// the next cursor's.
    static void* operator new(std::size_t n);
    static void operator delete(void* p, std::size_t n) noexcept;

private:
    friend class DataSet;
    Field(DataSet* ds, QString nome, TipoCampo tipo, int tamanho, TipoDeCampo kind, int slot)
        : ds_(ds), nome_(std::move(nome)), tipo_(tipo), tamanho_(tamanho), kind_(kind), slot_(slot) {}
    const QVariant& bruto() const;
    /// The page behind this data field's value on the current row while the
    /// value is only there (the getters read it straight from the cell),
    /// with the row and column it sits at; null otherwise.
    const PaginaBruta* celula(int& linha, int& coluna) const;
    /// DisplayText of this data field from cell (linha, coluna) of a page,
    /// or from a value a row holds; false where only the fields' usual way
    /// knows it (the value is then left to that way).
    bool textoDaCelula(const PaginaBruta& p, int linha, int coluna, QString& r) const;
    bool textoDoValor(const QVariant& v, QString& r) const;
    /// DisplayFormat as a number mask, taken apart once while it stays the same.
    const MascaraFloat& mascara() const;
    /// SetValue of a number, put into its slot directly for the real types
    /// (a calculated total is set on every row a walk computes).
    void defineReal(double v);
    /// The end of SetValue for a value that needed no conversion.
    void guardaComoVeio(const QVariant& v);

    DataSet* ds_;
    QString nome_;
    TipoCampo tipo_;
    int tamanho_;
    TipoDeCampo kind_;
    int slot_;
    mutable QVariant valorLookup_;
    mutable std::shared_ptr<const MascaraFloat> mascara_;
    /// A look-up's definition and what its reads found.
    struct Busca : DefLookup {
        /// The key fields as last found, for the KeyFields they were found
        /// for: each one's place and own name, checked at every use (a
        /// field list declared anew finds them again).
        struct ChaveAchada {
            int lugar = -1;
            QString nome;
        };
        QString chavesAchadasDe;
        QStringList nomesChave;
        std::vector<ChaveAchada> chavesAchadas;
        bool chaveUnica = false;
        /// Where this look-up's cache stood in its cursor's caches, and at
        /// which of their versions and under which name it was found.
        void* cacheDoCampo = nullptr;
        quint64 versaoDoCache = 0;
        const QChar* nomeDoCache = nullptr;
    };
    /// Made by the first write of the definition (lookup()).
    std::unique_ptr<Busca> busca_;
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false;
};
inline constexpr LocateOptions loCaseInsensitive{true, false};
inline constexpr LocateOptions loPartialKey{false, true};
inline constexpr LocateOptions loBoth{true, true};

/// What a dataset tells whoever watches it (grids, detail datasets).
enum class AvisoDataSet { Abriu, Fechou, Rolou, Estado, CampoMudou, Recarregou };

class ObservadorDataSet {
public:
    virtual ~ObservadorDataSet() = default;
    virtual void avisoDataSet(DataSet& ds, AvisoDataSet a) = 0;
    /// The dataset is going away: forget it, never touch it again.
    virtual void dataSetDestruido(DataSet& ds) { (void)ds; }
};

class DataSet {
public:
    using Evento = std::function<void(DataSet&)>;
    using Registro = QVector<QVariant>;

    explicit DataSet(Banco* banco = nullptr);
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    /// Database the dataset works in; null means the current company's.
    void setBanco(Banco* b) { banco_ = b; }
    Banco& banco() const;
    QString Name; // for messages

    // ---- state ----------------------------------------------------------
    void Open();
    /// Opens a cursor that is only appended to (an audit row): no page is
    /// read, so it shows nothing but the rows it appends itself.
    void AbreParaIncluir();
    void Close();
    bool Active() const { return estado_ != dsInactive; }
    void SetActive(bool a) { a ? Open() : Close(); }
    DataSetState State() const { return estado_; }
    /// A row being edited or inserted, not yet posted or cancelled.
    bool emEdicao() const { return estado_ == dsEdit || estado_ == dsInsert; }
    bool Modified() const { return modificado_; }

    // ---- fields ---------------------------------------------------------
    Field& FieldByName(const QString& nome);
    Field* FindField(const QString& nome);
    Field& operator[](const QString& nome) { return FieldByName(nome); }
    /// The same for a name written in the code: a name found lately costs
    /// no text made for it on every row.
    Field& FieldByName(const char* nome);
    Field* FindField(const char* nome);
    Field& operator[](const char* nome) { return FieldByName(nome); }
    /// Changes whenever the field list may have changed, and is never the
    /// same for two datasets: a Field* kept beside it stays good while the
    /// dataset (at the same address) still gives the same number.
    quint64 geracaoCampos() const { return geracaoCampos_; }
    /// Look-ups that had to fold a name's case to find it (or not): a name
    /// found so is remembered, and the next call with it folds nothing.
    int buscasDobradas() const { return buscasDobradas_; }
    Field& Fields(int i) { return *campos_[size_t(i)]; }
    int FieldCount() const { return int(campos_.size()); }
    /// Calculated and look-up fields, declared before Open.
    Field& AdicionaCalculado(const QString& nome, TipoCampo tipo, int tamanho = 0);
    Field& AdicionaLookup(const QString& nome, TipoCampo tipo, int tamanho, const QString& keyFields,
                          const QString& lookupTable, const QString& lookupKeyFields, const QString& resultField);
    /// OnCalcFields run when a calculated field (or the whole row) is read,
    /// not at every field set or move: for a handler that only reads the
    /// row's own fields, so its result is the same whenever it runs. A row
    /// filled field by field and never shown then costs no run.
    void CalculaAoLer(bool sim) { calculaAoLer_ = sim; }
    QVariant FieldValues(const QString& nome) { return FieldByName(nome).Value(); }

    // ---- navigation -----------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int n);
    bool Eof() const
    {
        emDia();
        return eof_;
    }
    bool Bof() const
    {
        emDia();
        return bof_;
    }
    bool IsEmpty() const;
    virtual int RecordCount();
    /// Positions on the first row (in the current order) whose fields equal
    /// the values; the current row is kept when none does.
    virtual bool Locate(const QString& campos, const QVariantList& valores, LocateOptions op = {});
    bool Locate(const QString& campo, const QVariant& valor, LocateOptions op = {})
    {
        return Locate(campo, QVariantList{valor}, op);
    }
    /// Value of resultField at the row matching the values, without moving.
    virtual QVariant Lookup(const QString& campos, const QVariantList& valores, const QString& resultado);
    /// Reloads the current row and its neighbours from the engine.
    virtual void Refresh();
    /// The look-ups' names known so far are used again only once a read
    /// brings them (confirmed, not made again): a search's rows, read from
    /// the engine, are shown with the names the same read brings.
    void ConfereNomes();

    // ---- editing --------------------------------------------------------
    void Append();
    void Insert() { Append(); }
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    void CheckBrowseMode();

    // ---- filters --------------------------------------------------------
    /// An SQL condition over the fields; user values go in `valores` as '?'.
    void SetFilter(const QString& condicao, const QVariantList& valores = {});
    QString Filter() const { return filtro_; }
    void SetFiltered(bool f);
    bool Filtered() const { return filtrado_; }
    /// Fields held equal to values, applied with the filter. A field held
    /// this way that leads the order counts as fixed, like a master link:
    /// pages seek straight into its rows instead of past them.
    void SetFiltroIgual(const QStringList& campos, const QVariantList& valores);
    /// The filter text, the held-equal fields and Filtered (on when either
    /// holds anything) at once, with one reload when open and changed
    /// (returned). The statements are kept when only the values changed.
    bool DefineFiltro(const QString& condicao, const QVariantList& valores, const QStringList& iguais,
                      const QVariantList& valoresIguais);

    // ---- pages ------------------------------------------------------------
    /// Rows read by the first page of an open, a reload, First, Last and a
    /// search: what the screen shows, and one more to tell whether more
    /// follow. Later pages grow from it.
    void SetPaginaInicial(int linhas);
    int PaginaInicial() const { return paginaInicial_; }

    // ---- master / detail --------------------------------------------------
    /// Follows the master's current row: the first fields of this dataset's
    /// order equal the master's `camposMestre` (a ';' list).
    void SetMasterSource(DataSet* mestre, const QString& camposMestre);
    DataSet* MasterSource() const { return mestre_; }

    // ---- watchers -------------------------------------------------------
    void adicionaObservador(ObservadorDataSet* o);
    void removeObservador(ObservadorDataSet* o);
    /// Expires when the dataset is destroyed, so a control bound to it can
    /// tell before touching it.
    std::weak_ptr<const int> vigia() const
    {
        if (!vivo_)
            vivo_ = std::make_shared<const int>(0);
        return vivo_;
    }
    void DisableControls() { ++semControles_; }
    void EnableControls();
    bool ControlsDisabled() const { return semControles_ > 0; }

    // ---- events ---------------------------------------------------------
    Evento BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Evento BeforeInsert, AfterInsert, OnNewRecord;
    Evento BeforeEdit, AfterEdit;
    Evento BeforePost, AfterPost;
    Evento BeforeCancel, AfterCancel;
    Evento BeforeDelete, AfterDelete;
    Evento BeforeScroll, AfterScroll;
    Evento OnCalcFields;

    // ---- for grids and other readers -----------------------------------
    const Registro& registroAtual() const;
    /// The current row as it holds its data and hidden slots, decoded,
    /// without its calculated fields brought up to date: for a copy of the
    /// row's own values (a lent row is not this; see textoEm).
    const Registro& registroDados() const;
    /// Reads rows in the dataset's order (range, filter and master link
    /// applied) without moving the cursor: from the first row when `depoisDe`
    /// is null, else the rows after it. The first rows come from the
    /// cursor's own first page when it holds them.
    std::vector<Registro> leLinhas(const Registro* depoisDe, int n);
    /// The `n` rows just before `r` (read by leLinhas), in the dataset's
    /// order, without moving the cursor: a grid that ends at the last row.
    std::vector<Registro> leLinhasAntes(const Registro& r, int n);
    /// Makes a row read by leLinhas the current one.
    void vaiPara(const Registro& r);
    /// A field's value in a row read by leLinhas (data fields only); a field
    /// the row was read without is read with the whole row.
    QVariant valorEm(const Registro& r, const QString& campo);
    /// Whether a value of a row is a field its read left out (see
    /// Table::SetCamposLidos); Field and valorEm never hand one out.
    static bool naoLido(const QVariant& v);
    /// The field's DisplayText as it would read on row `r` (data fields only).
    /// Reads that cell alone: the row is neither copied nor decoded.
    QString textoEm(const Registro& r, Field& campo);
    /// textoEm of `n` fields of one row, into saida[0..n): the row's place
    /// on its page is found once for them all (a grid's row at a time).
    void textosEm(const Registro& r, Field* const* campos, int n, QString* saida);
    /// The current row followed by the rows after it, `n` in all, as
    /// leLinhas hands them: the rows the cursor holds are handed on, and
    /// only what it lacks is read (a grid that starts again at a row a
    /// search found). With `bastam` (at most n), nothing is read when the
    /// cursor holds at least that many rows from the current one: the rows
    /// held, up to n, are what a search's own page gives.
    std::vector<Registro> leLinhasDesdeAtual(int n, int bastam = -1);
    /// The rows the cursor holds around its current row, `n` at most, as
    /// leLinhas hands them, with nothing read: from the current row on, or
    /// ending at the last row held when fewer follow it. `atual` is the
    /// current row's place among them; `inicio` / `fim` whether they begin /
    /// end the set. Empty when the cursor is not browsing rows of the engine.
    std::vector<Registro> linhasGuardadas(int n, int& atual, bool& inicio, bool& fim);
    /// While a reload tells its watchers (AvisoDataSet::Recarregou): it
    /// landed on a row away from the set's start (an order's last row, the
    /// nearest row to values, the row a reload stood on), whose page the
    /// cursor holds: a grid takes those rows rather than reading from the
    /// start again.
    bool recargaPousada() const { return recargaPousada_; }
    /// Whether `r` (read by leLinhas) is the current row, by its key, without
    /// decoding the rest of the current row.
    bool eLinhaAtual(const Registro& r);
    /// The index in `linhas` (rows read by leLinhas) of the current row, or
    /// -1: eLinhaAtual of each, the rows beside `perto` first, with the
    /// current row's key decoded and its place found once for them all.
    int posicaoDaAtual(const std::vector<Registro>& linhas, int perto = -1);

protected:
    struct ColunaOrdem {
        QString expr;  // column side, e.g. UPPER(COALESCE(Nome, ''))
        QString molde; // bound side with '?' for the value
        int slot;      // index in the row
        bool expressao = false; // expr is more than the bare column
        bool semCaixa = false;  // expr folds case
    };

    /// A row held by the cursor: either still as the engine gave it (a row
    /// of a page, decoded field by field when read) or already values.
    struct Linha {
        Linha() = default;
        Linha(Registro r) : valores(std::move(r)) {}
        Linha(std::shared_ptr<const PaginaBruta> p, int i) : pagina(std::move(p)), indice(i) {}
        std::shared_ptr<const PaginaBruta> pagina;
        int indice = 0;
        Registro valores;
    };
    using Linhas = std::vector<Linha>;
    /// The value of one slot (data or hidden) of a row.
    QVariant valorDe(const Linha& l, int slot) const;
    /// All the data and hidden slots of a row.
    Registro registroDe(const Linha& l) const;
    /// A row for a reader (leLinhas): the slots the cursor itself needs
    /// (slotsImediatos) are decoded at once, the others when first read,
    /// from the page the row keeps a reference to.
    Registro registroParaLeitor(const Linha& l, const std::vector<char>& imediatos) const;
    /// The slots a row handed to a reader needs decoded at once (its key,
    /// its order, look-up keys); empty: every slot.
    virtual const std::vector<char>& slotsImediatos() const
    {
        static const std::vector<char> nenhum;
        return nenhum;
    }
    /// slotsImediatos for a batch of rows handed to readers: the kept rows
    /// are set to its slots once, before the batch (each row then skips
    /// the comparison). The list is the kept rows' own: pass it on to
    /// registroParaLeitor.
    const std::vector<char>& imediatosDoLote() const;
    /// Rows of a page as the cursor holds them.
    static Linhas linhasDe(const std::shared_ptr<PaginaBruta>& p);
    /// For a cursor that writes its own statements: the rows of a read on
    /// the engine's own interface, its columns the data fields in their
    /// order, each value decoded when its field is read.
    Linhas linhasDaLeitura(const QString& sql, const QVariantList& valores, int previstas);

    // Subclasses supply rows. `ref` is a row already read.
    virtual void abre() = 0;
    virtual void fecha() = 0;
    virtual Linhas buscaInicio(int n) = 0;
    virtual Linhas buscaFim(int n) = 0;
    virtual Linhas buscaDepois(const Linha& ref, int n) = 0;
    virtual Linhas buscaAntes(const Linha& ref, int n) = 0;
    /// Inside buscaDepois of a walk: the size of the page after the one
    /// asked for, which a subclass may send for as soon as the rows asked
    /// for arrive (0 for none); taken once.
    int tomaAntever() { return std::exchange(anteverCom_, 0); }
    /// The size of the first page read: the initial one, unless a subclass
    /// knows its set is bounded.
    virtual int primeiraPagina() const { return paginaInicial_; }
    /// Whether the caller chose the initial page (a grid's height).
    bool paginaDefinida() const { return paginaDefinida_; }
    virtual bool podeEditar() const { return false; }
    virtual void trava() {}
    /// Last reading the last row alone, for a move that only has to land
    /// there (a search past the end of the order): the rows before it come
    /// by Prior's own pages, and Eof, Bof and Prior behave as after Last.
    void vaiAUltimaLinha();
    virtual void destrava() {}
    virtual Registro releAtual(const Registro& r) { return r; }
    /// The rows `linhas` read again whole, in one read where the cursor can:
    /// the result in their order, an empty row for one that is no longer
    /// there under its key.
    virtual std::vector<Registro> releLinhas(const std::vector<Registro>& linhas);
    /// A field of `slot` was read on a row whose read left it out.
    virtual void campoFaltou(int slot) { (void)slot; }
    /// The value that stands for a field a read left out.
    static const QVariant& valorNaoLido();
    virtual Registro grava(const Registro& novo, const Registro& antigo, bool insercao,
                           const std::vector<bool>& mudou) { return novo; }
    virtual void apaga(const Registro& r) {}
    /// Moves to the row with these values (after a post or a search).
    void posicionaEm(Linhas linhas, bool noInicio, bool noFim, bool doMotor = true);
    /// The rows held were all read by the engine under the current
    /// conditions (false after a post leaves its own row in the window).
    bool linhasDoMotor_ = true;
    virtual Registro registroVazio() const;
    /// The shape of the statements changed (filter, master link).
    virtual void formaMudou() {}
    /// The rows of a reload that lands at the nearest row to `valores`
    /// (SetIndexNameEm); false when the cursor cannot, and the reload reads
    /// its first page instead.
    virtual bool carregaProximas(const QVariantList& valores) { (void)valores; return false; }

    /// A look-up field on a table as a read can reach it: the looked-up
    /// table, its result and key columns, this cursor's key slots and the
    /// connection it is read on.
    struct LookupNaTabela {
        const DefTabela* tabela = nullptr;
        const DefCampo* resultado = nullptr;
        std::vector<const DefCampo*> chaves;
        std::vector<int> posicoes;
        Banco* banco = nullptr;
    };
    /// False when `f` is not a look-up by key columns of a table.
    bool lookupNaTabela(const Field& f, LookupNaTabela& r) const;
    /// A look-up field whose value a page read brings in its rows, in the
    /// `coluna`th column after the page's own.
    struct LookupJunto {
        QString campo;
        std::vector<int> posicoes;
        int coluna = -1;
        TipoCampo tipo = TipoCampo::String;
    };
    /// Puts the values the rows' pages brought for `juntos` (from column
    /// `primeira` on) into their fields' caches, under each row's key.
    void guardaLookupsJuntos(const Linhas& linhas, const std::vector<LookupJunto>& juntos, int primeira);
    /// Some field of `juntos` knows no value (just opened or reloaded), or
    /// the names kept over a change of order wait for the read that brings
    /// them again.
    bool lookupsEsquecidos(const std::vector<LookupJunto>& juntos) const;
    /// The page whose every row's names guardaLookupsJuntos put into the
    /// caches of `campos`, under that count of order changes and that
    /// version of the caches: its rows handed to a reader need no
    /// read-ahead of those names (antecipaLookups).
    struct NomesDaPagina {
        std::shared_ptr<const PaginaBruta> pagina;
        quint32 ordem = 0;
        quint64 versao = 0;
        std::vector<QString> campos;
    };
    NomesDaPagina nomesDaPagina_;
    /// Set by a change of order for the reload it makes: the names known
    /// are kept (to be read again) instead of forgotten.
    bool mantemNomes_ = false;

    /// Called by subclasses while declaring the data fields, before Open.
    Field& adicionaCampoDados(const QString& nome, TipoCampo tipo, int tamanho);
    void limpaCamposDados();
    int slotsDados() const { return nDados_; }
    void avisa(AvisoDataSet a);
    void mestreMudou();
    void notificaDetalhes();
    /// A detail nobody watches (no watcher, no scroll event, nor any of its
    /// own details watched) does not read when its master moves: it notes
    /// the move (`adiado_`) and reads the master's rows at its first use,
    /// so a list walked with details nobody reads costs no statement for
    /// them. Every way in that reads the cursor's rows calls `emDia`.
    bool podeAdiar() const;
    void adia();
    void emDia() const
    {
        if (adiado_)
            const_cast<DataSet*>(this)->leAdiado();
    }
    void leAdiado();
    /// The rows of the master's current row, read now.
    void recarregaPeloMestre();
    /// Before this row's values may change without a move (Edit, Refresh):
    /// the details read what they would have read at the move.
    void detalhesEmDia();
    bool adiado_ = false;
    /// A move of the cursor wrapped in the scroll events and notices.
    template <class Mover>
    void rola(Mover&& move);
    /// `noFim`: the rows reach the end of the set.
    void rolaPara(Linhas linhas, bool noFim = false);
    void verificaAberto() const;
    std::optional<std::pair<Linhas, size_t>> varre(const QString& campos, const QVariantList& valores, LocateOptions op);
    void reindexaNomes();
    void carregaInicio();
    /// The window on the set's last `linhas` rows (0: the initial page).
    void carregaFim(int linhas = 0);
    QVariantList valoresMestre() const;
    /// The master's value of the link's field `i`.
    QVariant valorMestre(int i) const;
    struct LugarMestre {
        int lugar = -1;
        QString nome;
    };
    mutable std::vector<LugarMestre> lugaresMestre_;
    /// The fields an appended detail row takes its master's link values
    /// into, found by name for one index list (kept, its text shared) and
    /// one field list (geracaoCampos()): a detail appends a row for every
    /// item of a document.
    struct CamposLigacao {
        QStringList indice;
        quint64 geracao = 0;
        std::vector<Field*> campos;
    };
    CamposLigacao camposLigacao_;
    QStringList camposMestre_;
    DataSet* mestre_ = nullptr;
    QString filtro_;
    QVariantList valoresFiltro_;
    QStringList camposIguais_;
    QVariantList valoresIguais_;
    bool filtrado_ = false;
    std::vector<std::unique_ptr<Field>> campos_;

private:
    friend class Field;
    friend class Mestre;
    void definePosicao(size_t i);
    void mostra(const Linha& l);
    /// Decodes one slot of the current row if the engine's form is behind it.
    void decodifica(int slot);
    /// Decodes what is left of the current row.
    void completaAtual() const;
    /// Reads the whole current row for the fields its read left out.
    void completaNaoLidos(int slot);
    void calcula();
    QVariant valorLookup(const Field& f);
    /// A look-up on a table: reads into the field's cache, at once, the
    /// values of `atual` (the key values of the row asked for) and of the
    /// keys of `registros` (else of the rows held from the current one on)
    /// that it lacks. False when the field cannot be read this way.
    bool lookupEmLote(const Field& f, const QVariantList& atual, const std::vector<Registro>* registros);
    /// The look-ups on tables of rows handed to a reader (leLinhas).
    void antecipaLookups(const std::vector<Registro>& linhas);
    /// Whether any field is a look-up (none: nothing to read ahead).
    bool temLookups() const;
    void mudaEstado(DataSetState e);
    void campoMudou(Field& f);
    /// The page row behind a row handed to a reader by this cursor while it
    /// is still open; false otherwise.
    bool origemDe(const Registro& r, const PaginaBruta*& pagina, int& indice) const;
    /// A slot's value in a row handed to a reader, decoded from its page
    /// when not yet; a field left out of the read stays valorNaoLido.
    QVariant valorDoRegistro(const Registro& r, int slot) const;
    /// The held row a reader's row is, or -1.
    long linhaGuardada(const Registro& r) const;
    /// A reader's row as the cursor holds rows (its page row when known).
    Linha linhaDe(const Registro& r) const;
    /// A data field's value in the row lent to the fields (textoEm).
    const QVariant& valorEmprestado(const Field& f);
    /// A slot of a reader's row not yet taken from its page.
    static bool slotPorLer(const QVariant& v);
    /// Slot `slot` of a reader's row is not yet taken from its page: the
    /// marker, or an empty data slot of a row that carries its origin.
    bool porLerEm(const Registro& r, int slot) const;
    bool buscaMais(bool frente);
    int tamanhoPagina(bool frente);

    Banco* banco_ = nullptr;
    DataSetState estado_ = dsInactive;
    /// The rows the cursor holds. The deque is made with the first row, not
    /// with the cursor: std::deque allocates as it is made, and a module
    /// makes dozens of cursors that a screen never opens.
    class LinhasGuardadas {
    public:
        using Fila = std::deque<Linha>;
        size_t size() const { return d_ ? d_->size() : 0; }
        bool empty() const { return !d_ || d_->empty(); }
        Linha& operator[](size_t i) { return (*d_)[i]; }
        const Linha& operator[](size_t i) const { return (*d_)[i]; }
        Linha& front() { return d_->front(); }
        Linha& back() { return d_->back(); }
        const Linha& front() const { return d_->front(); }
        const Linha& back() const { return d_->back(); }
        Fila::iterator begin() { return fila().begin(); }
        Fila::iterator end() { return fila().end(); }
        Fila::const_iterator begin() const { return d_ ? d_->cbegin() : vazia().cbegin(); }
        Fila::const_iterator end() const { return d_ ? d_->cend() : vazia().cend(); }
        void clear()
        {
            if (d_)
                d_->clear();
        }
        template <class It>
        void assign(It a, It b) { fila().assign(a, b); }
        Fila::iterator erase(Fila::iterator a, Fila::iterator b) { return fila().erase(a, b); }
        void push_back(Linha&& l) { fila().push_back(std::move(l)); }
        void push_front(Linha&& l) { fila().push_front(std::move(l)); }
        void pop_back() { d_->pop_back(); }
        void pop_front() { d_->pop_front(); }

    private:
        Fila& fila()
        {
            if (!d_)
                d_.emplace();
            return *d_;
        }
        static const Fila& vazia()
        {
            static const Fila v;
            return v;
        }
        std::optional<Fila> d_;
    };
    LinhasGuardadas linhas_;
    size_t pos_ = 0;
    bool noInicio_ = false; // linhas_ starts at the first row of the set
    bool noFim_ = false;    // linhas_ ends at the last row of the set
    bool inicioRecemLido_ = false; // the first page was just read by Refresh
    bool recargaPousada_ = false;  // see recargaPousada()
    /// Recarregou told with recargaPousada() answering `pousada`.
    void avisaRecarga(bool pousada);
    bool eof_ = true, bof_ = true;
    int paginaFrente_ = 1, paginaTras_ = 1;
    // While a walk reads its next page: the size of the page after it, sent
    // ahead as soon as this one's rows arrive (tomaAntever); 0 otherwise.
    int anteverCom_ = 0;
    int paginaInicial_;
    bool paginaDefinida_ = false;
    Registro atual_;    // current row, or the edit buffer
    // The page row behind atual_ while browsing: a data slot holds its value
    // only when lidoEm_[slot] equals geracao_.
    std::shared_ptr<const PaginaBruta> paginaAtual_;
    int indiceAtual_ = 0;
    std::vector<quint32> lidoEm_;
    quint32 geracao_ = 1;
    /// The current page row read again by its key for a field it left out
    /// (completaNaoLidos), while the cursor stays on that row.
    struct Relida {
        Registro valores;
        const PaginaBruta* pagina;
        int indice;
        quint32 geracao;
    };
    std::unique_ptr<Relida> relida_;
    /// A held page whose rows were read again whole, at once, when a field
    /// its read left out was first asked on one of them: the left-out
    /// fields of its rows come from here. A row whose read fields no longer
    /// match (another station changed or removed it since) is not filled
    /// from a newer version: `mudou` marks it and the cursor holds the new
    /// version whole instead.
    struct Preenchida {
        std::weak_ptr<const PaginaBruta> pagina;
        const PaginaBruta* endereco = nullptr;
        std::vector<Registro> linhas; // whole rows, by the page's row
        std::vector<char> mudou;      // 1: changed, 2: gone
    };
    std::vector<Preenchida> preenchidas_;
    const Preenchida* preenchidaDe(const PaginaBruta* p) const;
    /// Reads again every row of page `p` for the fields its read left out.
    const Preenchida& preenche(const std::shared_ptr<const PaginaBruta>& p);
    /// Slot `slot` of row `indice` of page `p` from its fill; valorNaoLido
    /// when the page was not filled or the row could not be.
    const QVariant& valorPreenchido(const PaginaBruta* p, int indice, int slot) const;
    /// The page behind a row handed to a reader, held (see origemDe).
    std::shared_ptr<const PaginaBruta> paginaDoRegistro(const Registro& r) const;
    Registro original_; // the row as read, while editing
    std::vector<bool> mudou_;
    bool modificado_ = false;
    int nDados_ = 0;
    QHash<QString, int> porNome_;
    QHash<QString, int> porNomeExato_;
    /// Calculated fields from this place on are not in the two indexes yet:
    /// a module declares them on cursors it may never open nor ask by name.
    /// -1 when every field is indexed.
    int nomesPendentesDe_ = -1;
    void indexaNomesPendentes();
    /// Fields found lately by their exact name, by a cheap mark of the name:
    /// a loop asks for the same names on every row, a row built field by
    /// field (an item from its template) for a hundred of them.
    /// Forgetting is only marked (a cursor's fields are declared one by
    /// one, each forgetting all); the places are cleared when next used.
    std::array<int, 256> achados_;
    bool achadosVazios_ = true;
    /// Names written in the code, found by their address before their
    /// text is marked: a loop asks by the same literal on every row. The
    /// text is still compared, as a buffer reused for another name keeps
    /// its address. Forgotten with the places above, cleared with them.
    struct PorEndereco {
        const char* nome;
        int campo;
    };
    // Left unset until first cleared (achadosVazios_ is set at construction).
    std::array<PorEndereco, 64> porEndereco_;
    Field* FindFieldPelaMarca(const char* nome);
    void esqueceAchados()
    {
        achadosVazios_ = true;
        geracaoCampos_ = novaGeracaoCampos();
    }
    static quint64 novaGeracaoCampos();
    quint64 geracaoCampos_ = 0;
    void limpaAchadosEsquecidos()
    {
        if (std::exchange(achadosVazios_, false)) {
            achados_.fill(-1);
            porEndereco_.fill(PorEndereco{nullptr, -1});
        }
    }
    bool dobraSemAmbiguidade() const { return porNome_.size() == porNomeExato_.size(); }
    int buscasDobradas_ = 0;
    int nSlots_ = 1;
    bool temCalculados_ = false;
    /// The calculated fields' slots, for the field list the cursor opened with.
    std::vector<int> slotsCalculados_;
    size_t camposAoAbrir_ = 0;
    /// registroVazio's width for the fields the cursor opened with.
    int larguraAoAbrir_ = 1;
    int larguraDoVazio() const;
    /// registroVazio's row, shared by every place that shows it.
    mutable Registro vazioGuardado_;
    int larguraVazia() const;
    bool calculaAoLer_ = false;
    /// The calculated fields of the current row are behind its values.
    bool calculoPendente_ = false;
    /// While calculoPendente_: the calculated slots (from the first one)
    /// their own Calculo has already brought up to date.
    quint64 calculadosAvulsos_ = 0;
    int primeiroCalculado_ = 0;
    void calculaPendente() const
    {
        if (calculoPendente_)
            const_cast<DataSet*>(this)->calculaJa();
    }
    void calculaJa();
    /// The pending calculation of one field that has its own Calculo.
    void calculaCampo(const Field& f);
    std::vector<ObservadorDataSet*> observadores_;
    std::vector<DataSet*> detalhes_;
    int semControles_ = 0;
    /// Made at the first vigia(): most cursors are never watched so.
    mutable std::shared_ptr<const int> vivo_;
    /// A look-up's value as read, with the count of order changes it was
    /// last read under (ordemDosNomes_): one known from before the last
    /// change of order is used only once a read under the new order
    /// brought it again, so a name changed meanwhile elsewhere never shows.
    struct NomeLido {
        QVariant valor;
        quint32 ordem = 0;
    };
    /// The look-up caches by field name. Any change that may move a field's
    /// cache (a new name, a clear) changes `versao`, so a field may keep
    /// where its own cache stands while `versao` holds.
    struct CachesDeLookup : QHash<QString, QHash<QString, NomeLido>> {
        using Base = QHash<QString, QHash<QString, NomeLido>>;
        quint64 versao = 1;
        QHash<QString, NomeLido>& operator[](const QString& campo)
        {
            const qsizetype antes = size();
            QHash<QString, NomeLido>& c = Base::operator[](campo);
            if (size() != antes)
                ++versao;
            return c;
        }
        void clear()
        {
            ++versao;
            Base::clear();
        }
        /// Empties one field's cache (one grown too large).
        void esvazia(QHash<QString, NomeLido>& c)
        {
            ++versao;
            c.clear();
        }
    };
    CachesDeLookup cacheLookup_;
    quint32 ordemDosNomes_ = 0;
    /// The next read brings the names along, to confirm those kept.
    bool nomesPorConferir_ = false;
    bool calculando_ = false;
    /// Tells one opening of a cursor from another (the rows handed to
    /// readers keep it).
    quint64 abertura_ = 0;
    /// Rows handed to readers, kept beside them: once no reader holds one
    /// any more its slots are written again for the next row handed out,
    /// instead of making and freeing a slot per field of a wide table at
    /// each read (registroParaLeitor). `imediatosGuardados_`: the slots
    /// they were written with; the others stay empty.
    mutable std::vector<Registro> guardadas_;
    mutable std::vector<char> imediatosGuardados_;
    mutable std::vector<int> slotsGuardados_; // the data slots set in imediatosGuardados_
    mutable size_t proximaGuardada_ = 0;
    /// Within one batch of rows handed out (imediatosDoLote starts one):
    /// the kept rows before this place are held, the batch's own among
    /// them, so a batch that found none free skips them (0: not known).
    mutable size_t retidasAte_ = 0;
    Registro linhaParaReescrever(const std::vector<char>& imediatos, size_t& guardada) const;
    /// A row of this cursor's width for registroParaLeitor: one another
    /// cursor let go on this thread (devolveGuardadas) when there is one,
    /// its slots not in slotsGuardados_ emptied; otherwise a new one.
    Registro linhaNova() const;
    /// The kept rows no reader holds, handed on for the next cursor's rows
    /// (linhaNova) as the cursor closes or goes: a module made anew opens
    /// its lists on fresh cursors, and a wide row made and zeroed per row a
    /// grid shows cost more than reading the row.
    void devolveGuardadas() const;
    /// The kept rows set to the slots `imediatos` marks (nothing when they
    /// already are).
    void guardadasPara(const std::vector<char>& imediatos) const;
    /// The row lent to the fields while textoEm formats one of its cells,
    /// with its page row when it has one.
    const Registro* emprestado_ = nullptr;
    const PaginaBruta* paginaEmprestada_ = nullptr;
    int indiceEmprestado_ = 0;
};

/// A cursor on one table of the catalogue.
class Table : public DataSet {
public:
    explicit Table(const QString& nome = QString(), Banco* banco = nullptr);
    ~Table() override;

    void SetTableName(const QString& nome);
    const QString& TableName() const { return nomeTabela_; }
    const DefTabela& def() const;
    /// The table's layout in the global catalogue, null while undeclared.
    const DefTabela* declarada() const;

    /// Named secondary index; empty = primary key.
    void SetIndexName(const QString& nome);
    const QString& IndexName() const;
    /// Order by a ';' list of fields.
    void SetIndexFieldNames(const QString& campos);
    /// SetIndexFieldNames for a cursor that may not open for a while (a
    /// module's creation): on a closed cursor the list is only kept, and
    /// matched to the layout's indexes when first needed (IndexName,
    /// IndexFields, the open), against the layout declared then, and again
    /// whenever the table is declared anew. A table not declared yet takes
    /// it so too. Any later choice of order wins.
    void ordemAoAbrir(const QString& campos);
    QStringList IndexFields() const;

    bool FindKey(const QVariantList& valores);
    void FindNearest(const QVariantList& valores);
    /// FindNearest that moves only when `aceita` takes the row found (its
    /// fields read with valorEm): false leaves the cursor and the rows it
    /// holds as they were, with no further read.
    bool FindNearestSe(const QVariantList& valores, const std::function<bool(const Registro&)>& aceita);
    void SetRange(const QVariantList& inicio, const QVariantList& fim);
    void CancelRange();
    bool Locate(const QString& campos, const QVariantList& valores, LocateOptions op = {}) override;
    using DataSet::Locate;
    QVariant Lookup(const QString& campos, const QVariantList& valores, const QString& resultado) override;
    int RecordCount() override;

    /// Deletes every row of the table (not only of the range).
    void EmptyTable();
    bool Exists();
    void CreateTable();
    void DeleteTable();
    /// The posted changes are on disk already; kept for the callers' sake.
    void FlushBuffers() {}

    /// Text that identifies the current row's key in locks and messages.
    QString textoChave(const Registro& r) const;
    /// The same text for the row whose key fields hold `chave`, in the
    /// key's order (missing ones empty).
    QString textoDaChave(const QVariantList& chave) const;

    /// Reads only these fields with each row, besides the key, the order's
    /// fields and the keys of look-up fields (empty: every field). A field
    /// left out is read with its whole row when first used on a row, and
    /// from then on with every page; an edit reads the whole row first, so
    /// a post writes only what was changed. An unknown name is refused.
    void SetCamposLidos(const QStringList& campos);
    const QStringList& CamposLidos() const { return camposLidos_; }

protected:
    void abre() override;
    void fecha() override;
    Linhas buscaInicio(int n) override;
    Linhas buscaFim(int n) override;
    Linhas buscaDepois(const Linha& ref, int n) override;
    Linhas buscaAntes(const Linha& ref, int n) override;
    int primeiraPagina() const override;
    bool podeEditar() const override { return true; }
    void trava() override;
    void destrava() override;
    Registro releAtual(const Registro& r) override;
    std::vector<Registro> releLinhas(const std::vector<Registro>& linhas) override;
    void campoFaltou(int slot) override;
    Registro grava(const Registro& novo, const Registro& antigo, bool insercao, const std::vector<bool>& mudou) override;
    void apaga(const Registro& r) override;

private:
    struct Cond {
        QString sql;
        QVariantList valores;
    };
    void montaOrdem();
    enum class Limites { Ambos, SemInicio, SemFim };
    Cond condicoes(Limites limites = Limites::Ambos, bool comSql = true) const;
    /// `soEnvia`: the read is only sent ahead (PostgreSQL), nothing returned.
    /// `emOrdemNoMotor` false: the plan sorts before it hands rows out (a
    /// list of alternatives), so SQLite's row copy in the statement is not
    /// tried.
    Linhas buscaCacheada(quint64 chave, const std::function<QString()>& extra, const QVariantList& valores, bool desc, int n,
                         Limites limites, int ordemDe, bool soEnvia = false, bool emOrdemNoMotor = true);
    Linhas buscaVizinhos(const Linha& ref, int n, bool frente, bool soEnvia = false);
    /// The n rows after `ref`, sent for ahead of a walk's next buscaDepois.
    void anteveDepois(const Linha& ref, int n);
    /// The rows from the nearest one at or after the values, a page's worth.
    Linhas linhasProximas(const QVariantList& valores);
    bool carregaProximas(const QVariantList& valores) override;
    QString ordemDesde(int de, bool desc) const;
    void formaMudou() override { forma_.reset(); }
    const std::vector<char>& slotsImediatos() const override;
    /// slotsImediatos as last worked out, with what it was worked out of:
    /// a search asks for it several times per keystroke.
    struct Imediatos {
        const void* ordem = nullptr;
        size_t campos = 0;
        int dados = -1;
        std::vector<char> marcados;
        std::vector<int> chave; // the key's slots, in the key's order (-1: not a slot)
    };
    mutable Imediatos imediatos_;
    /// imediatos_ worked out again when what it depends on changed.
    const Imediatos& imediatosEmDia() const;

public:
    /// The slots of the table's key in its order (-1 for a key field the
    /// layout lacks), worked out with slotsImediatos: a search grid asks
    /// for the current row among a screenful at every keystroke.
    const std::vector<int>& slotsDaChave() const;
    /// The current row's values of every column of the order (the index's
    /// fields, then the key's), for a reload landing on it; empty when the
    /// order has a column no field holds.
    QVariantList valoresDaOrdemAtual() const;

private:
    /// `indice`: the open layout's name index, null to walk the layout.
    std::vector<char> slotsImediatosDe(int slotsDados, const IndiceNomes* indice) const;
    /// The statements of one shape of cursor (layout, order, columns,
    /// filter, master link) on one connection, shared by every cursor of
    /// that shape there: a screen opened again builds none of them.
    struct FormaSql;
    /// The order of one layout and index on one engine, built once.
    struct OrdemPronta;
    /// This cursor's shape, found (or made) on its connection when first
    /// needed after a change of shape.
    FormaSql& forma();
    std::shared_ptr<FormaSql> forma_;
    std::shared_ptr<const OrdemPronta> ordemPronta_;
    QHash<QByteArray, QString> atualizacoes_; // INSERT ("I" prefix) and UPDATE text per set of fields
    /// What a post needs to know of each field of the open layout (its
    /// place in the key, a counter), found once per layout.
    struct PlanoGravacao;
    std::shared_ptr<const PlanoGravacao> plano_;
    const PlanoGravacao& plano();
    QString sqlRele_, sqlApaga_;
    /// The shape of the range bounds, part of every statement's key.
    quint64 formaRange() const;
    quint64 numeroDaForma(const QString& forma);
    /// Runs a write of this table through the engine's own interface;
    /// `devolvido` reads the columns of a RETURNING row.
    void escreve(const QString& sql, const QVariantList& binds,
                 const std::function<void(const std::function<qint64(int)>&)>& devolvido = {});
    std::shared_ptr<const DefTabela> defAberta_;
    // A module's creation asks a closed cursor for its layout at each of its
    // settings: the catalogue's answer is kept while nothing is declared.
    mutable const DefTabela* defVista_ = nullptr;
    mutable quint64 geracaoVista_ = ~quint64(0);
    Linhas busca(const QString& extra, const QVariantList& valores, bool desc, int n, Limites limites = Limites::Ambos,
                 int ordemDe = 0);
    Registro leLinha(QSqlQuery& q, bool todas) const;
    /// Rows of a read; `todas`: of every column (else of colunasSelect_).
    Linhas lista(const QString& sql, const QVariantList& valores, int n, bool todas = false);
    Linhas listaSqlite(sqlite3_stmt* st, const QVariantList& valores, int n);
    /// The columns a page reads and where each field's value sits in it.
    void montaColunas();
    /// The look-up fields on tables whose values every page read of a
    /// subset brings along, as columns after the fields' own (one
    /// statement for the rows and their looked-up names); found at open.
    void preparaLookupsJuntos();
    std::vector<LookupJunto> juntos_;
    QString colunasJuntas_; // the look-ups' columns, each with its comma
    QString juntasDe_;      // the joins those columns come from, each with its space
    /// The look-up columns of the read under way (its pages' width).
    int juntosNaLeitura_ = 0;
    /// The order begins with the key fields of one of juntos_.
    bool ordemPelaChaveDeLookup() const;
    /// A read made when the names are to be read again brings them along.
    bool leituraTrazNomes() const;
    std::shared_ptr<PaginaBruta> novaPagina(int previstas, bool todas) const;
    int prefixoFixo() const;
    /// The column of ordem_ that held field k fixes, or -1 when its
    /// condition cannot be written on the order's expression.
    int igualNaOrdem(int k) const;
    QString whereChave(QVariantList& valores, const Registro& r) const;
    QVariant paraChave(const QVariant& v, const DefCampo& c) const;
    void acrescentaParteChave(QString& texto, qsizetype k, const QVariant& valor) const;
    void acrescentaParteChave(QString& texto, qsizetype k, const QVariant& valor, const DefCampo& c) const;

    QString nomeTabela_;
    mutable QString nomeIndice_;
    mutable QStringList camposIndice_;
    /// The order asked by a list of fields (SetIndexFieldNames,
    /// ordemAoAbrir), kept so that a layout declared anew matches it again;
    /// pending while not yet matched to any, else matched to the layout of
    /// the catalogue's count of declarations `geracaoOrdem_`.
    QString ordemPedida_;
    mutable bool ordemPendente_ = false;
    mutable quint64 geracaoOrdem_ = 0;
    /// The order asked by a list is not matched to the layout as it stands.
    bool ordemPorResolver() const;
    /// Matches ordemPedida_ to the layout the cursor opened with, or to the
    /// one declared (nothing while the table is not declared).
    void resolveOrdem() const;
    bool indiceSemCaixa_ = false;
    std::vector<ColunaOrdem> ordem_;
    QString colunasSelect_; // the columns of a page
    QString colunasTodas_;  // every column (re-reads)
    QStringList camposLidos_;
    /// Slot -> column of a page read with a subset; null: every column.
    std::shared_ptr<const std::vector<int>> mapa_;
    int colunasPagina_ = 0;
    bool semChave_ = false;
    int slotSeq_ = -1;
    bool temRange_ = false;
    QVariantList rangeInicio_, rangeFim_;
    QString travado_;
    quint64 dono_;
    bool aberta_ = false;
};

/// SQL text with named parameters. `:P-FIL` style names are accepted.
class Query : public DataSet {
public:
    explicit Query(Banco* banco = nullptr);
    ~Query() override;

    void SetSQL(const QString& sql);
    void AddSQL(const QString& linha);
    void ClearSQL() { SetSQL(QString()); }
    const QString& SQL() const { return sql_; }

    /// Sets a parameter; throws when the text has no such parameter.
    void ParamByName(const QString& nome, const QVariant& valor);
    QStringList ParamNames() const { return nomes_; }
    /// Declares a result column's type where the engine cannot tell it
    /// (dates kept as text by SQLite).
    void TipoDoCampo(const QString& nome, TipoCampo tipo) { tipos_[nome.toLower()] = tipo; }

    /// Runs a statement that returns no rows; returns the rows affected.
    int ExecSQL();
    int RowsAffected() const { return afetadas_; }
    /// Runs the statement again.
    void Refresh() override;

protected:
    void abre() override;
    void fecha() override;
    Linhas buscaInicio(int n) override;
    Linhas buscaFim(int n) override;
    Linhas buscaDepois(const Linha& ref, int n) override;
    Linhas buscaAntes(const Linha& ref, int n) override;

private:
    void prepara(QSqlQuery& q);
    Linhas le(int n);

    QString sql_;
    QString sqlMotor_;
    QStringList nomes_; // parameter name per '?'
    QStringList chavesParametros_; // the same lower-cased, as valores_ keys them
    QHash<QString, QVariant> valores_;
    QHash<QString, TipoCampo> tipos_;
    std::unique_ptr<QSqlQuery> q_;
    std::vector<TipoCampo> tiposColunas_;
    Linhas cache_;
    bool esgotada_ = false;
    int afetadas_ = 0;
};

/// Rewrites ":name" parameters (names may hold '-') to '?' and returns the
/// names in order; quotes and "::" casts are left alone.
QString traduzParametros(const QString& sql, QStringList& nomes);

} // namespace krav
