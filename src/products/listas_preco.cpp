#include "products/listas_preco.h"

#include "core/contexto.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "print/listagem_texto.h"
#include "products/TFoCadNivel.h"
#include "products/tabelas_precos.h"

#include <QDateTime>
#include <QHash>
#include <cmath>

namespace krav {

namespace {

const QChar PontoMedio(0xB7);
/// Rows read at a time by the walk.
constexpr int Lote = 500;

Moeda moedaDe(const LinhaConsulta& r, int i) { return r.nulo(i) ? Moeda() : Moeda::deDouble(r.real(i)); }

/// Upper case of ASCII letters only, as the engines' UPPER under byte order.
QString maiusculasAscii(QString s)
{
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

/// Byte-wise order of two texts (as the stored keys compare).
int comparaBytes(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return x < y ? -1 : (y < x ? 1 : 0);
}

const char* const Campos[] = {"Cod_Reduz", "NOME1",  "NOME2", "UNID_PAD", "CLAS_FISC", "SITUACAO", "LISTAPRECO", "REFERENCIA",
                              "LOCALIZA",  "MARCA",  "SIT_TRIBUT", "Nivel1", "Nivel2", "Nivel3", "Nivel4", "Nivel5",
                              "Nivel6",    "LISTA1", "LISTA2", "LISTA3", "LISTA4", "LISTA5", "LISTA6", "PER_IPI_S",
                              "PER_COMIS1", "CustoIntermediario", "DATA_L1", "DATA_L2"};

ProdutoLista produtoDe(const LinhaConsulta& r)
{
    ProdutoLista p;
    p.codReduz = int(r.inteiro(0));
    QString* textos[] = {&p.nome1, &p.nome2, &p.unidPad, &p.clasFisc, &p.situacao, &p.listaPreco, &p.referencia,
                         &p.localiza, &p.marca, &p.sitTribut};
    int i = 1;
    for (QString* t : textos)
        *t = r.texto(i++);
    for (int n = 1; n <= 6; ++n)
        p.nivel[size_t(n)] = r.texto(i++);
    for (int n = 1; n <= 6; ++n)
        p.lista[size_t(n)] = moedaDe(r, i++);
    p.perIpi = moedaDe(r, i++);
    p.perComis1 = moedaDe(r, i++);
    p.custoIntermediario = moedaDe(r, i++);
    p.dataL1 = r.data(i++);
    p.dataL2 = r.data(i++);
    return p;
}

QString chaveNiveis(const std::array<QString, 7>& n, int ate = 5)
{
    QString k;
    for (int i = 1; i <= ate; ++i)
        k += n[size_t(i)];
    return k;
}

QString chaveNiveis(const std::array<QString, 6>& n)
{
    QString k;
    for (int i = 1; i <= 5; ++i)
        k += n[size_t(i)];
    return k;
}

/// One run of the list: the engine's page state plus what the run caches.
class Execucao {
public:
    Execucao(MotorImpressao& m, Banco& b, const ConfigListaPreco& c, const OpcoesLista& o, int filial, int fatModNf)
        : m_(m), b_(b), c_(c), o_(o), filial_(filial), fatModNf_(fatModNf), linha_(c.linha(fatModNf))
    {
    }

    void roda()
    {
        for (int copia = 0; copia < o_.copias; ++copia) {
            m_.NumeroPagina = 0;
            m_.LinhaAtual = 99;
            lembrados_.fill(QString());
            caminha();
            m_.ImprimePagina();
        }
    }

private:
    void caminha()
    {
        registraTabelasPrecos();
        b_.garanteTabela(QStringLiteral("Estproma"));
        QStringList campos;
        for (const char* c : Campos)
            campos << QString::fromLatin1(c);
        // The index's columns, compared as the index orders them.
        QStringList ordem;
        QVariantList inicioSql;
        if (c_.ordem == OrdemLista::NivelAlfa)
            for (int n = 1; n <= 5; ++n) {
                ordem << expressaoOrdem(b_, QStringLiteral("Nivel%1").arg(n), TipoCampo::String, true, true);
                inicioSql << maiusculasAscii(o_.nivelInicial[size_t(n)]);
            }
        ordem << expressaoOrdem(b_, QStringLiteral("NOME1"), TipoCampo::String, true, true);
        inicioSql << maiusculasAscii(o_.nomeInicial);
        const int nOrdem = int(ordem.size());
        auto marcadores = [](int n) { return QStringList(n, QStringLiteral("?")).join(QStringLiteral(", ")); };
        const QString selecao = QStringLiteral("SELECT %1, %2 FROM Estproma WHERE Filial = ? AND ")
                                    .arg(campos.join(QStringLiteral(", ")), ordem.join(QStringLiteral(", ")));
        const QString fimSql = QStringLiteral(" ORDER BY %1, Cod_Reduz LIMIT %2").arg(ordem.join(QStringLiteral(", "))).arg(Lote);
        // The first batch seeks the start key; each next one continues after
        // the last row read. A batch is read whole before it is printed, so
        // the level and list names may be read meanwhile.
        const QString primeira = selecao + QStringLiteral("(%1) >= (%2)").arg(ordem.join(QStringLiteral(", ")), marcadores(nOrdem)) + fimSql;
        const QString seguinte = selecao + QStringLiteral("(%1, Cod_Reduz) > (%2)").arg(ordem.join(QStringLiteral(", ")), marcadores(nOrdem + 1))
                                 + fimSql;

        const QString inicio = chaveNiveis(o_.nivelInicial) + o_.nomeInicial;
        const QString fim = chaveNiveis(o_.nivelFinal) + o_.nomeFinal;
        const QString niveisInicio = chaveNiveis(o_.nivelInicial), niveisFim = chaveNiveis(o_.nivelFinal);
        QVariantList valores = QVariantList{filial_} + inicioSql;
        bool prim = true;
        for (;;) {
            std::vector<ProdutoLista> lote;
            QVariantList ultimo;
            ConsultaLinhas(b_, prim ? primeira : seguinte, valores, [&](const LinhaConsulta& r) {
                lote.push_back(produtoDe(r));
                ultimo.clear();
                for (int i = 0; i < nOrdem; ++i)
                    ultimo << r.texto(int(std::size(Campos)) + i);
            });
            for (const ProdutoLista& p : lote) {
                if (p.situacao == QLatin1String("0") && !o_.inativos)
                    continue;
                int posicao = 0; // <0 before the range, >0 past it
                if (c_.ordem == OrdemLista::NivelAlfa) {
                    const QString k = chaveNiveis(p.nivel) + p.nome1;
                    posicao = comparaBytes(k, inicio) < 0 ? -1 : comparaBytes(k, fim) > 0 ? 1 : 0;
                } else {
                    const QString n = chaveNiveis(p.nivel);
                    const bool dentro = comparaBytes(p.nome1, o_.nomeInicial) >= 0 && comparaBytes(p.nome1, o_.nomeFinal) <= 0
                                        && comparaBytes(n, niveisInicio) >= 0 && comparaBytes(n, niveisFim) <= 0;
                    posicao = dentro ? 0 : 1;
                }
                if (posicao > 0 && c_.terminaNoFim)
                    return;
                if (posicao != 0 || (c_.omite && c_.omite(p, o_)))
                    continue;
                imprime(p);
            }
            if (int(lote.size()) < Lote)
                return;
            valores = QVariantList{filial_} + ultimo;
            valores << lote.back().codReduz;
            prim = false;
        }
    }

    bool passouDaPagina() const { return m_.LinhaAtual > m_.LinhasPorPagina - 4; }

    void imprime(const ProdutoLista& p)
    {
        ++m_.LinhaAtual;
        if (passouDaPagina())
            novaPagina();
        for (const TituloNivel& t : c_.niveis) {
            QString& lembrado = lembrados_[size_t(t.nivel)];
            const QString descricao = descricaoNivel(t.nivel, p.nivel[size_t(t.nivel)]);
            if (descricao == lembrado)
                continue;
            if (t.paginaNova && t.paginaNova(fatModNf_) && !lembrado.isEmpty() && m_.LinhaAtual > 7)
                novaPagina();
            if (o_.niveisPrimeiraPagina)
                lembrado = QString(PontoMedio);
            if (m_.NumeroPagina == 1 || !lembrado.isEmpty()) {
                m_.ImprimeTextoPosicao(m_.LinhaAtual, t.coluna, descricao);
                ++m_.LinhaAtual;
                if (passouDaPagina())
                    novaPagina();
            }
            lembrado = descricao;
        }
        escreve(m_.LinhaAtual, linha_, p);
    }

    void escreve(int linha, const std::vector<ColunaLista>& colunas, const ProdutoLista& p)
    {
        for (const ColunaLista& c : colunas) {
            const QString t = c.valor(p, o_);
            if (!t.isEmpty())
                m_.ImprimeTextoPosicao(linha, c.coluna, t);
        }
    }

    void novaPagina()
    {
        if (m_.NumeroPagina != 0)
            m_.ImprimePagina();
        else
            m_.NumeroPagina = std::max(o_.paginaInicial, 1); // page 0 would never be output
        m_.LimpaPagina();
        const AmbienteImpressao amb = m_.ambiente();
        const QDateTime agora = m_.relogio ? m_.relogio() : QDateTime::currentDateTime();
        const int direita = m_.QtdColunasPagina - 15;
        const QString tracos(m_.QtdColunasPagina, QLatin1Char('-'));
        m_.ImprimeTextoPosicao(1, 1, amb.NomeModulo + c_.separadorModulo + amb.NomeFilialAtual);
        m_.ImprimeTextoPosicao(1, direita, QStringLiteral("DATA.:") + agora.date().toString(QStringLiteral("dd/MM/yyyy")));
        m_.ImprimeTextoPosicao(2, 1, QStringLiteral("SISTEMA: ") + MotorImpressao::NomeSistema);
        m_.ImprimeTextoPosicao(2, direita, QStringLiteral("HORA.:") + agora.time().toString(QStringLiteral("hh:mm:ss")));
        m_.ImprimeTextoPosicao(3, 1, c_.titulo ? c_.titulo(o_) : QStringLiteral("LISTA DE PRECOS"));
        m_.ImprimeTextoPosicao(3, direita, QStringLiteral("PAG..:") + QString::number(m_.NumeroPagina));
        m_.ImprimeTextoPosicao(4, 1, tracos);
        int linha = 5;
        const DadosCabecalho dados{o_, nomesListas(), fatModNf_};
        for (const TitulosLista& t : c_.titulos) {
            for (const auto& [coluna, texto] : t(dados))
                m_.ImprimeTextoPosicao(linha, coluna, texto);
            ++linha;
        }
        m_.ImprimeTextoPosicao(linha, 1, tracos);
        m_.LinhaAtual = linha + 1;
    }

    /// The branch's list names, read once a run.
    const QStringList& nomesListas()
    {
        if (!nomesLidos_) {
            nomes_ = QStringList(6, QString());
            b_.garanteTabela(QStringLiteral("NomLista"));
            ConsultaLinhas(b_, QStringLiteral("SELECT Lista, Descricao FROM NomLista WHERE Filial = ?"), {filial_},
                           [&](const LinhaConsulta& r) {
                               const int n = r.texto(0).trimmed().toInt();
                               if (n >= 1 && n <= 6)
                                   nomes_[n - 1] = r.texto(1);
                           });
            nomesLidos_ = true;
        }
        return nomes_;
    }

    /// A level's description, read once a run per code.
    QString descricaoNivel(int nivel, const QString& codigo)
    {
        QHash<QString, QString>& cache = descricoes_[size_t(nivel)];
        const auto i = cache.constFind(codigo);
        if (i != cache.cend())
            return *i;
        registraTabelasNiveis();
        const NivelProduto& n = nivelProduto(nivel);
        b_.garanteTabela(QString::fromLatin1(n.tabela));
        QString d;
        ConsultaLinhas(b_,
                       QStringLiteral("SELECT %1 FROM %2 WHERE Filial = ? AND %3 = ?")
                           .arg(QString::fromLatin1(n.descricao), QString::fromLatin1(n.tabela), QString::fromLatin1(n.campo)),
                       {filial_, codigo}, [&](const LinhaConsulta& r) { d = r.texto(0); });
        cache.insert(codigo, d);
        return d;
    }

    MotorImpressao& m_;
    Banco& b_;
    const ConfigListaPreco& c_;
    const OpcoesLista& o_;
    int filial_, fatModNf_;
    std::array<QString, 7> lembrados_;
    std::array<QHash<QString, QString>, 7> descricoes_;
    const std::vector<ColunaLista> linha_;
    QStringList nomes_;
    bool nomesLidos_ = false;
};

// ---- members ------------------------------------------------------------------------

QString fmt(const char* padrao, Moeda v) { return Format(QString::fromLatin1(padrao), {v}); }
QString codigo(const ProdutoLista& p, const OpcoesLista&) { return QString::asprintf("%6.6d", p.codReduz); }
/// The IPI rounded to a whole number, a half to the even neighbour.
QString ipiInteiro(const ProdutoLista& p, const OpcoesLista&)
{
    return QString::number(qint64(std::nearbyint(p.perIpi.paraDouble())));
}
ColunaLista campo(int coluna, QString ProdutoLista::*membro, int corte = -1)
{
    return {coluna, [membro, corte](const ProdutoLista& p, const OpcoesLista&) { return corte < 0 ? p.*membro : (p.*membro).left(corte); }};
}
/// A list's price through `padrao`, only when not zero.
ColunaLista preco(int coluna, int lista, const char* padrao, std::function<bool(const OpcoesLista&)> se = {})
{
    return {coluna, [=](const ProdutoLista& p, const OpcoesLista& o) {
                return (se && !se(o)) || p.lista[size_t(lista)] == Moeda() ? QString() : fmt(padrao, p.lista[size_t(lista)]);
            }};
}
/// A list name right-aligned to end at `fim`.
std::pair<int, QString> nomeAte(int fim, const QString& nome) { return {fim - int(nome.size()) + 1, nome}; }

bool semClassFiscal(const OpcoesLista& o) { return !o.classFiscal; }

/// A member captioned "Lista de Preços" that asks password 56.
ConfigListaPreco membroComSenha(const char* tela, int largura)
{
    ConfigListaPreco c;
    c.tela = QString::fromLatin1(tela);
    c.legenda = QStringLiteral("Lista de Preços");
    c.senha = 56;
    c.largura = largura;
    return c;
}
ColunaLista classFiscal(int coluna)
{
    return {coluna, [](const ProdutoLista& p, const OpcoesLista& o) { return o.classFiscal ? p.clasFisc : QString(); }};
}

} // namespace

const ConfigListaPreco& listaPrecoModelo1()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membroComSenha("TfoListaPreco1", 132);
        c.titulos = {[](const DadosCabecalho& d) {
            std::vector<std::pair<int, QString>> t = {{1, QStringLiteral("CODIGO")}, {18, QStringLiteral("PRODUTO")},
                                                      {64, QStringLiteral("UNP")}, {68, QStringLiteral("IPI")}};
            if (d.opcoes.classFiscal)
                t.push_back({72, QStringLiteral("CLASSIFICACAO")});
            else
                for (int n = 2; n <= 6; ++n)
                    t.push_back(nomeAte(81 + (n - 2) * 11, d.nomesListas[n - 1]));
            t.push_back({128, QStringLiteral("COMI.")});
            return t;
        }};
        c.niveis = {{2, 10, [](int) { return true; }}, {3, 12, {}}, {4, 14, {}}, {5, 16, {}}};
        c.linha = [](int) {
            std::vector<ColunaLista> l = {{1, codigo}, campo(18, &ProdutoLista::nome1), campo(64, &ProdutoLista::unidPad),
                                          {68, ipiInteiro}, classFiscal(72)};
            for (int n = 2; n <= 6; ++n)
                l.push_back(preco(72 + (n - 2) * 11, n, "%10.4n", semClassFiscal));
            l.push_back({127, [](const ProdutoLista& p, const OpcoesLista& o) {
                             return o.comissao ? fmt("%6.2f", p.perComis1) : QString();
                         }});
            return l;
        };
        c.ficaAberta = {10};
        return c;
    }();
    return c;
}

const ConfigListaPreco& listaPrecoModelo8()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membroComSenha("TfoListaPreco8", 91);
        c.titulos = {[](const DadosCabecalho& d) {
            std::vector<std::pair<int, QString>> t = {{1, QStringLiteral("CODIGO")}, {16, QStringLiteral("PRODUTO")},
                                                      {62, QStringLiteral("UNP")}, {64, QStringLiteral("IPI")},
                                                      {76, d.opcoes.classFiscal ? QStringLiteral("CLASSIFIC.") : QStringLiteral("PRECO")}};
            if (d.opcoes.dataAlteracao)
                t.push_back({87, QStringLiteral("DATA")});
            return t;
        }};
        c.niveis = {{2, 8, {}}, {3, 10, [](int fat) { return fat == 10 || fat == 126; }}, {4, 12, {}}, {5, 14, {}}};
        c.linha = [](int) -> std::vector<ColunaLista> {
            return {{1, codigo}, campo(16, &ProdutoLista::nome1), campo(62, &ProdutoLista::unidPad), {66, ipiInteiro},
                    classFiscal(70), preco(70, 2, "%11.4n", semClassFiscal),
                    {82, [](const ProdutoLista& p, const OpcoesLista& o) { return o.dataAlteracao ? DateToStr(p.dataL2) : QString(); }}};
        };
        c.ficaAberta = {10};
        return c;
    }();
    return c;
}

const ConfigListaPreco& listaPrecoModelo9()
{
    static const ConfigListaPreco c = [] {
        ConfigListaPreco c = membroComSenha("TfoListaPreco9", 80);
        c.ordem = OrdemLista::Nome;
        c.separadorModulo = QStringLiteral(": ");
        c.titulo = [](const OpcoesLista& o) { return QStringLiteral("LISTA DE PRECOS - ") + o.identificacao; };
        c.titulos = {[](const DadosCabecalho& d) -> std::vector<std::pair<int, QString>> {
            if (d.fatModNf == 99)
                return {{1, QStringLiteral("CODIGO UNP PRODUTO")}, {58, QStringLiteral("MARCA             PRECO")}};
            return {{1, QStringLiteral("CODIGO UNP PRODUTO")}, {51, QStringLiteral("MARCA         PRECO  % VLR.IPI")}};
        }};
        c.omite = [](const ProdutoLista& p, const OpcoesLista&) { return p.listaPreco.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0; };
        c.terminaNoFim = false;
        c.linha = [](int fatModNf) {
            auto precoEscolhido = [](const ProdutoLista& p, const OpcoesLista& o) { return p.lista[o.lista == 2 ? 2 : 1]; };
            std::vector<ColunaLista> l = {{1, codigo}, campo(8, &ProdutoLista::unidPad)};
            if (fatModNf == 99) {
                l.insert(l.end(), {campo(12, &ProdutoLista::nome1), campo(58, &ProdutoLista::marca, 14),
                                   {73, [=](const ProdutoLista& p, const OpcoesLista& o) { return fmt("%8.2n", precoEscolhido(p, o)); }}});
                return l;
            }
            l.insert(l.end(),
                     {campo(12, &ProdutoLista::nome1, 38), campo(51, &ProdutoLista::marca, 10),
                      {62, [=](const ProdutoLista& p, const OpcoesLista& o) { return fmt("%8.2n", precoEscolhido(p, o)); }},
                      {71, [](const ProdutoLista& p, const OpcoesLista&) {
                           return QString::asprintf("%2.2d", int(std::trunc(p.perIpi.paraDouble())));
                       }},
                      {74, [=](const ProdutoLista& p, const OpcoesLista& o) {
                           return fmt("%7.2n", precoEscolhido(p, o) * p.perIpi / 100);
                       }}});
            return l;
        };
        return c;
    }();
    return c;
}

void escreveListaPreco(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config, const OpcoesLista& opcoes,
                       int filial, int fatModNf)
{
    Execucao(motor, b, config, opcoes, filial, fatModNf).roda();
}

bool ImprimeListaPreco(MotorImpressao& motor, Banco& b, const ConfigListaPreco& config, const OpcoesLista& opcoes)
{
    ConfigListagem listagem;
    listagem.largura = config.largura;
    listagem.codigoCompactacao = config.largura > 80 ? MotorImpressao::Compactada : QString();
    listagem.ordem = ConfigListagem::Ordem::ConfirmaEDepoisConfigura;
    const Contexto& ctx = contexto();
    listagem.paginas = [&](MotorImpressao& m) { escreveListaPreco(m, b, config, opcoes, ctx.FilialAtual, ctx.FatModNf); };
    return ExecutaListagem(motor, listagem, {});
}

} // namespace krav
