/*
 * Walks a dataset once and prints it as fixed-width rows, breaking pages and groups on the way.
 * ExecutaListagem asks the questions, resets the engine's page state, opens the output and hands
 * over to escreveListagem, whose Escritor does the walk. The engine's LinhaAtual is the shared
 * cursor: it names the last row used, so code moves it first and writes afterwards. Group footers
 * are rendered to text while their record is still current, because a key change is noticed only
 * after the dataset has moved on.
 */
#include "print/listagem_texto.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/consulta_so_avanca.h"
#include "data/dataset.h"
#include "services/log_sistema.h"
#include "services/tabelas_servicos.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <utility>

namespace krav {

// Tries the remembered dataset, index and pointer first; a mismatch falls back to the lookup by
// name, which remembers the place again when it can.
Field& CampoDaListagem::em(DataSet& d)
{
    // The field is touched only once it is known to be one of d's. The name
    // shares the found field's text, so the usual check is one pointer.
    if (ds_ == &d && i_ >= 0 && i_ < d.FieldCount() && &d.Fields(i_) == f_
        && (f_->FieldName().constData() == nome_.constData() || f_->FieldName() == nome_))
        return *f_;
    Field& f = d.FieldByName(nome_);
    // Cleared before the search, so a field that is not remembered below leaves no half-valid
    // entry and the next call looks it up again.
    ds_ = nullptr;
    if (f.FieldName() == nome_) // a name spelled in another case is looked up each time
        for (int i = 0; i < d.FieldCount(); ++i)
            if (&d.Fields(i) == &f) {
                ds_ = &d;
                f_ = &f;
                i_ = i;
                nome_ = f.FieldName();
                break;
            }
    return f;
}

void SaidaCelula::escreve(QStringView t)
{
    if (texto_) {
        texto_->append(t);
        return;
    }
    // The column moves on by the length written, so pieces join up: a cell at column 10 writing
    // "12" and then "/05" puts the second piece at column 12.
    motor_->ImprimeTextoPosicao(linha_, coluna_, t);
    coluna_ += int(t.size());
}

CelulaListagem CelulaListagem::texto(int coluna, const QString& t)
{
    return {coluna, [t](DataSet&) { return t; }, {}};
}

CelulaListagem CelulaListagem::campo(int coluna, const QString& nome)
{
    // Held by shared_ptr because cells are copied into rows and by `se`: all copies then use one
    // remembered field instead of each searching for its own.
    auto c = std::make_shared<CampoDaListagem>(nome);
    return escrevendo(coluna, [c](DataSet& d, SaidaCelula& s) { s.escreve(c->em(d).AsString()); });
}

CelulaListagem CelulaListagem::formato(int coluna, const QString& nome, const QString& padrao)
{
    // The pattern's last character picks the type passed to Format: "%6.6d" reads the field as an
    // integer, "%14.2n" as a double. An integer pattern must therefore end in its "d".
    const bool inteiro = padrao.endsWith(QLatin1Char('d'));
    auto c = std::make_shared<CampoDaListagem>(nome);
    return {coluna,
            [c, padrao, inteiro](DataSet& d) {
                const Field& f = c->em(d);
                return inteiro ? Format(padrao, {f.AsInteger()}) : Format(padrao, {f.AsFloat()});
            },
            {}};
}

CelulaListagem CelulaListagem::data(int coluna, const QString& nome)
{
    auto c = std::make_shared<CampoDaListagem>(nome);
    return {coluna, [c](DataSet& d) { return DateToStr(c->em(d).AsDate()); }, {}};
}

CelulaListagem CelulaListagem::expressao(int coluna, ValorCelula v)
{
    return {coluna, std::move(v), {}};
}

CelulaListagem CelulaListagem::escrevendo(int coluna, EscritaCelula e)
{
    // `valor` stays empty here, so whoever renders a cell has to test `escrita` before calling
    // `valor`.
    CelulaListagem c;
    c.coluna = coluna;
    c.escrita = std::move(e);
    return c;
}

CelulaListagem CelulaListagem::total(int coluna, const QString& campo, const QString& padrao)
{
    // Neither `valor` nor `escrita` is set: escreve() passes over such a cell in ordinary rows,
    // and only escreveRodape prints it, from the sums.
    CelulaListagem c{coluna, {}, {}};
    c.somaDe = campo;
    c.formatoSoma = padrao;
    return c;
}

CelulaListagem CelulaListagem::se(std::function<bool()> c) const
{
    // The new condition replaces one the cell already had; chained calls do not combine. The
    // original cell is left as it was.
    CelulaListagem copia = *this;
    copia.condicao = std::move(c);
    return copia;
}

LinhaListagem LinhaListagem::tracos()
{
    LinhaListagem l;
    l.tipo = Tipo::Tracos;
    return l;
}

LinhaListagem LinhaListagem::branco()
{
    LinhaListagem l;
    l.tipo = Tipo::Branco;
    return l;
}

namespace {

// Keeps references to the configuration and, in the footers, pointers to its cells, so the
// configuration must stay alive and unchanged during the walk.
class Escritor {
public:
    Escritor(MotorImpressao& m, const ConfigListagem& c, DataSet& d) : motor_(m), config_(c), dados_(d) {}

    bool roda()
    {
        const size_t n = config_.grupos.size();
        std::vector<QVariant> chaves(n);
        // One sum table for each level plus a last one for the whole listing, which no group
        // change clears.
        somas_.assign(n + 1, {});
        rodapes_.assign(n, {});
        for (size_t i = 0; i < n; ++i)
            juntaSomas(config_.grupos[i].rodape);
        juntaSomas(config_.rodapeFinal);
        bool primeiroGrupo = true;
        for (dados_.First(); !dados_.Eof() && !motor_.falhou(); dados_.Next()) {
            // Tested before `imprime`, so a record that would be skipped can still end the walk. A
            // skipped record changes no key, sum or footer.
            if (config_.continua && !config_.continua(dados_))
                break;
            if (config_.imprime && !config_.imprime(dados_))
                continue;

            // The outermost level whose key changed opens every level inside it.
            size_t mudou = chaves.size();
            // Every key is read and stored even after a change is found, so the inner levels are
            // up to date for the next record. With keys going from (1, 7) to (2, 7), `mudou` is 0
            // and both levels reopen, although the inner key is still 7.
            for (size_t i = 0; i < chaves.size(); ++i) {
                QVariant k = config_.grupos[i].chave(dados_);
                if (mudou == chaves.size() && (primeiroGrupo || k != chaves[i]))
                    mudou = i;
                chaves[i] = std::move(k);
            }
            if (mudou < chaves.size()) {
                if (!primeiroGrupo) {
                    // The dataset already stands on the new group's first record here; the footers
                    // come from the text and sums kept for the old group.
                    fechaGrupos(mudou);
                    avanca(1);
                }
                primeiroGrupo = false;
                for (size_t i = mudou; i < chaves.size(); ++i)
                    for (const LinhaListagem& l : config_.grupos[i].cabecalho) {
                        avanca(1);
                        escreve(l);
                    }
            }

            // One test covers the whole record, whose rows then advance without testing.
            // `linhasTestadas` must be at least the number of `registro` rows for the block to
            // stay within the limit.
            if (precisaPagina(config_.linhasTestadas))
                pagina();
            for (const LinhaListagem& l : config_.registro) {
                ++motor_.LinhaAtual;
                escreve(l);
            }
            // Added after the group change was handled, so this record counts in the group it
            // belongs to, and once in every level and the whole listing.
            for (const QString& campo : std::as_const(camposSomados_)) {
                const double v = dados_.FieldByName(campo).AsFloat();
                for (auto& s : somas_)
                    s[campo] += v;
            }
            // Renewed on each printed record, since any of them may prove to be the last of its
            // group.
            for (size_t i = 0; i < n; ++i)
                if (!config_.grupos[i].rodape.empty())
                    rodapes_[i] = fotografa(config_.grupos[i].rodape);
        }
        // With no record printed there is no open group, so no group footer is written.
        if (!primeiroGrupo)
            fechaGrupos(0);
        // Written even when no record was printed, with totals of 0. Its other cells are read
        // after the walk, from wherever the dataset then stands, such as the record `continua`
        // refused.
        if (!config_.rodapeFinal.empty() && !motor_.falhou())
            escreveRodape(fotografa(config_.rodapeFinal), somas_.back());
        return !motor_.falhou();
    }

private:
    /// A footer's rows as the current record shows them; totals stay cells.
    using Fotografia = std::vector<std::pair<LinhaListagem::Tipo, std::vector<std::pair<const CelulaListagem*, QString>>>>;

    void juntaSomas(const std::vector<LinhaListagem>& linhas)
    {
        for (const LinhaListagem& l : linhas)
            for (const CelulaListagem& c : l.celulas)
                if (!c.somaDe.isEmpty() && !camposSomados_.contains(c.somaDe))
                    camposSomados_ << c.somaDe;
    }

    Fotografia fotografa(const std::vector<LinhaListagem>& linhas)
    {
        Fotografia f;
        for (const LinhaListagem& l : linhas) {
            f.emplace_back(l.tipo, std::vector<std::pair<const CelulaListagem*, QString>>());
            for (const CelulaListagem& c : l.celulas)
                if (!c.condicao || c.condicao())
                    f.back().second.emplace_back(&c, c.somaDe.isEmpty() ? texto(c) : QString());
        }
        return f;
    }

    /// A cell's text for the current record.
    QString texto(const CelulaListagem& c)
    {
        if (!c.escrita)
            return c.valor(dados_);
        QString t;
        SaidaCelula s(t);
        c.escrita(dados_, s);
        return t;
    }

    /// Footers of the levels from `desde` inwards, innermost first; their sums restart.
    void fechaGrupos(size_t desde)
    {
        // Counts down without taking the unsigned index below zero: with three levels and `desde`
        // 1 it visits 2 and then 1.
        for (size_t i = rodapes_.size(); i-- > desde;) {
            escreveRodape(rodapes_[i], somas_[i]);
            somas_[i].clear();
        }
    }

    void escreveRodape(const Fotografia& f, const QHash<QString, double>& somas)
    {
        for (const auto& [tipo, celulas] : f) {
            // Each footer row tests the page by itself, so a footer may continue on the next page.
            // A blank row has no cells and only advances.
            avanca(1);
            if (tipo == LinhaListagem::Tipo::Tracos)
                motor_.ImprimeTextoPosicao(motor_.LinhaAtual, 1, QString(motor_.QtdColunasPagina, QLatin1Char('-')));
            for (const auto& [c, texto] : celulas)
                motor_.ImprimeTextoPosicao(motor_.LinhaAtual, c->coluna,
                                           c->somaDe.isEmpty() ? texto
                                                               : Format(c->formatoSoma, {somas.value(c->somaDe)}));
        }
    }

    bool precisaPagina(int linhas) const
    {
        // With 66 rows a page and a margin of 2, one more row still fits when LinhaAtual is 63 (64
        // > 64 is false), but at 64 a new page starts.
        return motor_.LinhaAtual + linhas > motor_.LinhasPorPagina - config_.margemInferior;
    }

    void avanca(int linhas)
    {
        if (precisaPagina(linhas))
            pagina();
        ++motor_.LinhaAtual;
    }

    void pagina()
    {
        if (config_.paginaPropria)
            config_.paginaPropria(motor_);
        else
            motor_.NovaPaginaRelatorio(config_.titulo ? config_.titulo() : QString(), config_.subtitulo);
        // These rows move the cursor directly; going through avanca() could call pagina() again
        // from within itself.
        for (const LinhaListagem& l : config_.cabecalho) {
            ++motor_.LinhaAtual;
            escreve(l);
        }
    }

    void escreve(const LinhaListagem& l)
    {
        // Writes on the current row without moving the cursor, so the caller must have advanced
        // it.
        const int linha = motor_.LinhaAtual;
        switch (l.tipo) {
        case LinhaListagem::Tipo::Branco:
            return;
        case LinhaListagem::Tipo::Tracos:
            motor_.ImprimeTextoPosicao(linha, 1, QString(motor_.QtdColunasPagina, QLatin1Char('-')));
            return;
        case LinhaListagem::Tipo::Celulas:
            for (const CelulaListagem& c : l.celulas) {
                if ((!c.valor && !c.escrita) || (c.condicao && !c.condicao()))
                    continue;
                if (c.escrita) {
                    SaidaCelula s(motor_, linha, c.coluna);
                    c.escrita(dados_, s);
                } else {
                    motor_.ImprimeTextoPosicao(linha, c.coluna, c.valor(dados_));
                }
            }
            return;
        }
    }

    MotorImpressao& motor_;
    const ConfigListagem& config_;
    DataSet& dados_;
    QStringList camposSomados_;
    std::vector<QHash<QString, double>> somas_;  ///< per level, then the whole listing
    std::vector<Fotografia> rodapes_;            ///< per level, from the group's last record
};

} // namespace

bool escreveListagem(MotorImpressao& motor, const ConfigListagem& config, DataSet& dados)
{
    // The walk only moves forward: a query keeps none of the rows printed.
    if (auto* q = dynamic_cast<Query*>(&dados))
        defineSoAvanca(*q, true);
    return Escritor(motor, config, dados).roda();
}

bool ExecutaListagem(MotorImpressao& motor, const ConfigListagem& config,
                     const std::function<DataSet&()>& abreDados)
{
    motor.ModoImpressao = QLatin1Char('T');
    motor.CodigoCompactacao = config.codigoCompactacao;
    const auto confirma = [] { return dialogos().confirma(QStringLiteral("Confirma Emissao")) == Botao::Sim; };
    if (config.ordem == ConfigListagem::Ordem::ConfirmaEDepoisConfigura) {
        if (!confirma())
            return false;
        motor.SelecionaTipoImpressao();
    } else {
        motor.SelecionaTipoImpressao();
        if (!confirma())
            return false;
    }

    motor.NumeroPagina = 0;
    // Copied after the set-up dialog, so a LinhasPorPagina changed there is the one used.
    motor.QtdLinhasPagina = motor.LinhasPorPagina;
    motor.QtdColunasPagina = config.largura;
    // A row number past the end of the page: whenever LinhasPorPagina less the margin is under
    // 100, the first row tested starts the first page with its headings.
    motor.LinhaAtual = 99;
    if (!motor.AbreSaidaImpressao())
        return false;
    motor.LimpaPagina();
    // Logged only once the output is open, so a run the user declined leaves no row, while one
    // that later fails to read its data does.
    if (!config.janelaAuditoria.isEmpty()) {
        const Contexto& ctx = contexto();
        GravaLogSistema(ctx.FilialAtual, config.janelaAuditoria, QStringLiteral("R"), ctx.UsuarioAtual, QString(),
                        config.textoAuditoria);
    }
    try {
        if (config.paginas) {
            config.paginas(motor);
        } else {
            DataSet& dados = abreDados();
            escreveListagem(motor, config, dados);
            // Page breaks come only before further rows, so the last page has to be sent out here.
            motor.ImprimePagina();
        }
    } catch (const std::exception& e) {
        // The pages written so far are kept; the output is closed either way.
        motor.FechaSaidaImpressao();
        dialogos().mostra(QStringLiteral("Erro ao gerar relatório :\r\n\r\n") + mensagemErro(e));
        return false;
    }
    motor.FechaSaidaImpressao();
    return !motor.falhou();
}

} // namespace krav
