#include "print/listagem_texto.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/dataset.h"
#include "services/log_sistema.h"
#include "services/tabelas_servicos.h"

#include <utility>

namespace krav {

CelulaListagem CelulaListagem::texto(int coluna, const QString& t)
{
    return {coluna, [t](DataSet&) { return t; }, {}};
}

CelulaListagem CelulaListagem::campo(int coluna, const QString& nome)
{
    return {coluna, [nome](DataSet& d) { return d.FieldByName(nome).AsString(); }, {}};
}

CelulaListagem CelulaListagem::formato(int coluna, const QString& nome, const QString& padrao)
{
    const bool inteiro = padrao.endsWith(QLatin1Char('d'));
    return {coluna,
            [nome, padrao, inteiro](DataSet& d) {
                const Field& f = d.FieldByName(nome);
                return inteiro ? Format(padrao, {f.AsInteger()}) : Format(padrao, {f.AsFloat()});
            },
            {}};
}

CelulaListagem CelulaListagem::data(int coluna, const QString& nome)
{
    return {coluna, [nome](DataSet& d) { return DateToStr(d.FieldByName(nome).AsDate()); }, {}};
}

CelulaListagem CelulaListagem::expressao(int coluna, ValorCelula v)
{
    return {coluna, std::move(v), {}};
}

CelulaListagem CelulaListagem::se(std::function<bool()> c) const
{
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

class Escritor {
public:
    Escritor(MotorImpressao& m, const ConfigListagem& c, DataSet& d) : motor_(m), config_(c), dados_(d) {}

    bool roda()
    {
        std::vector<QString> chaves(config_.grupos.size());
        bool primeiroGrupo = true;
        for (dados_.First(); !dados_.Eof() && !motor_.falhou(); dados_.Next()) {
            if (config_.continua && !config_.continua(dados_))
                break;
            if (config_.imprime && !config_.imprime(dados_))
                continue;

            // The outermost level whose key changed opens every level inside it.
            size_t mudou = chaves.size();
            for (size_t i = 0; i < chaves.size(); ++i) {
                const QString k = config_.grupos[i].chave(dados_);
                if (mudou == chaves.size() && (primeiroGrupo || k != chaves[i]))
                    mudou = i;
                chaves[i] = k;
            }
            if (mudou < chaves.size()) {
                if (!primeiroGrupo)
                    avanca(1);
                primeiroGrupo = false;
                for (size_t i = mudou; i < chaves.size(); ++i)
                    for (const LinhaListagem& l : config_.grupos[i].cabecalho) {
                        avanca(1);
                        escreve(l);
                    }
            }

            if (precisaPagina(config_.linhasTestadas))
                pagina();
            for (const LinhaListagem& l : config_.registro) {
                ++motor_.LinhaAtual;
                escreve(l);
            }
        }
        return !motor_.falhou();
    }

private:
    bool precisaPagina(int linhas) const
    {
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
        motor_.NovaPaginaRelatorio(config_.titulo ? config_.titulo() : QString(), config_.subtitulo);
        for (const LinhaListagem& l : config_.cabecalho) {
            ++motor_.LinhaAtual;
            escreve(l);
        }
    }

    void escreve(const LinhaListagem& l)
    {
        const int linha = motor_.LinhaAtual;
        switch (l.tipo) {
        case LinhaListagem::Tipo::Branco:
            return;
        case LinhaListagem::Tipo::Tracos:
            motor_.ImprimeTextoPosicao(linha, 1, QString(motor_.QtdColunasPagina, QLatin1Char('-')));
            return;
        case LinhaListagem::Tipo::Celulas:
            for (const CelulaListagem& c : l.celulas)
                if (!c.condicao || c.condicao())
                    motor_.ImprimeTextoPosicao(linha, c.coluna, c.valor(dados_));
            return;
        }
    }

    MotorImpressao& motor_;
    const ConfigListagem& config_;
    DataSet& dados_;
};

} // namespace

bool escreveListagem(MotorImpressao& motor, const ConfigListagem& config, DataSet& dados)
{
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
    motor.QtdLinhasPagina = motor.LinhasPorPagina;
    motor.QtdColunasPagina = config.largura;
    motor.LinhaAtual = 99;
    if (!motor.AbreSaidaImpressao())
        return false;
    motor.LimpaPagina();
    if (!config.janelaAuditoria.isEmpty()) {
        const Contexto& ctx = contexto();
        GravaLogSistema(ctx.FilialAtual, config.janelaAuditoria, QStringLiteral("R"), ctx.UsuarioAtual, QString(),
                        config.textoAuditoria);
    }
    try {
        DataSet& dados = abreDados();
        escreveListagem(motor, config, dados);
        motor.ImprimePagina();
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
