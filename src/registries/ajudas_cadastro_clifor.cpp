#include "registries/ajudas_cadastro_clifor.h"

#include "data/banco.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "registries/TfoConsultaCnpj.h"
#include "registries/ajudas_endereco.h"
#include "registries/instalacoes_cadastros.h"
#include "core/contexto.h"
#include "ui/TFoSelecaoMultipla.h"
#include "services/auxiliares.h"
#include "ui/cadastro_base.h"
#include "ui/campo_dados.h"
#include "ui/consulta_sintegra.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace krav {

void acrescentaMunicipiosCadastro(ConfigCadastro& c)
{
    const struct {
        const char* campo;
        const char* controle;
        const char* grupo;
    } codigos[] = {{"CodMunicipio", "DbeCodunicipioEndClifor", "Endereco Normal  "},
                   {"CodMuniEnt", "DbeCodMuniEnt", "Endereco de Entrega  "}};
    for (const auto& m : codigos) {
        CampoCadastro k;
        k.campo = QString::fromLatin1(m.campo);
        k.controle = QString::fromLatin1(m.controle);
        k.rotulo = QStringLiteral("Cód. Município");
        k.pagina = QStringLiteral("Endereço");
        k.grupo = QString::fromLatin1(m.grupo);
        k.tamanho = 7;
        c.campos.push_back(k);
    }
}

QString municipioDoEndereco(bool editando, const QString& cidade, const QString& uf, const QString& codigoAtual,
                            QString* nome)
{
    const QString codigo = editando ? CodigoMunicipioIbge(cidade, uf) : codigoAtual;
    if (nome) {
        nome->clear();
        Banco& b = bancoEmpresa();
        if (!codigo.isEmpty() && b.existeTabela(QStringLiteral("MUNIC")))
            *nome = b.escalar(QStringLiteral("SELECT NoMunicipio FROM MUNIC WHERE CoMunicipio = ?"), {codigo}).toString();
    }
    return codigo;
}

namespace {

QLineEdit* edit(FormCadastro& f, const char* nome) { return qobject_cast<QLineEdit*>(f.controle(QString::fromLatin1(nome))); }

QPushButton* botao(FormCadastro& f, const char* controle, const char* texto, const char* nome, const char* dica)
{
    QHBoxLayout* linha = f.linhaDoControle(QString::fromLatin1(controle));
    if (!linha)
        return nullptr;
    auto* b = new QPushButton(QString::fromUtf8(texto), f.controle(QString::fromLatin1(controle))->parentWidget());
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolTip(QString::fromUtf8(dica));
    linha->addWidget(b);
    return b;
}

} // namespace

void ligaAjudasAoCadastro(FormCadastro& f)
{
    // "!" beside each municipality code; the main one shows the name found.
    const struct {
        const char* codigo;
        const char* cidade;
        const char* uf;
        const char* nome;
    } municipios[] = {{"DbeCodunicipioEndClifor", "EdCidade", "EdEstado", "SpeedButton1"},
                      {"DbeCodMuniEnt", "EdCidEnt", "EdEstEnt", "SpeedButton2"}};
    for (const auto& m : municipios) {
        QLineEdit* codigo = edit(f, m.codigo);
        QLineEdit* cidade = edit(f, m.cidade);
        QLineEdit* uf = edit(f, m.uf);
        QPushButton* b = botao(f, m.codigo, "!", m.nome, "Busca Código do Municipio");
        if (!codigo || !cidade || !uf || !b)
            continue;
        QLineEdit* nome = nullptr;
        if (m.nome == std::string_view("SpeedButton1")) {
            nome = new QLineEdit(b->parentWidget());
            nome->setObjectName(QStringLiteral("LbMunicipio"));
            nome->setReadOnly(true);
            nome->setFocusPolicy(Qt::NoFocus);
            f.linhaDoControle(QString::fromLatin1(m.codigo))->addWidget(nome);
        }
        QObject::connect(b, &QPushButton::clicked, &f, [&f, codigo, cidade, uf, nome] {
            executaComAviso([&] {
                QString n;
                const QString achado = municipioDoEndereco(f.logica().editando(), cidade->text().trimmed(),
                                                           uf->text().trimmed(), codigo->text().trimmed(), &n);
                if (f.logica().editando())
                    alvoEdit(codigo)(achado);
                if (nome)
                    nome->setText(n);
            });
        });
    }
    if (QPushButton* w = botao(f, "DbeCodunicipioEndClifor", "W", "JvXPButton1", "Clique para pesquisar no site do IBGE"))
        QObject::connect(w, &QPushButton::clicked, &f, [] { abrePaginaIbge(); });

    // "?" beside both CPF/CNPJ edits: the federal query fills the edits of
    // the registry; "W" beside the one on "Endereço": the state's page.
    QLineEdit* cgc = edit(f, "MeCgc");
    const auto consultaCnpj = [&f, cgc] {
        if (!cgc)
            return;
        QGuiApplication::clipboard()->setText(cgc->text());
        AlvosCnpj alvos;
        const char* nomes[] = {"MeCgc", "EdNome", "EdEndereco", "MeNumero", "EdComplemento",
                               "EdBairro", "EdCepEnd", "EdCidade", "EdEstado"};
        for (size_t i = 0; i < alvos.size(); ++i)
            alvos[i] = alvoEdit(edit(f, nomes[i]));
        ConsultaCnpjReceita(cgc->text().trimmed(), true, alvos, &f);
    };
    for (const char* ao : {"MeCgc", "LbCgcEndereco"})
        if (QPushButton* b = botao(f, ao, "?", ao == std::string_view("MeCgc") ? "Button11" : "Button11b",
                                   "Consulta Situação Cnpj Site Receita"))
            QObject::connect(b, &QPushButton::clicked, &f, consultaCnpj);
    // The search beside "Cód. Contabil - 2": one of the branch's accounts
    // (branch 3's where the registry keeps its accounts there).
    if (QLineEdit* conta = edit(f, "EdCodContabil2"))
        if (QPushButton* b = botao(f, "EdCodContabil2", "...", "BotaoPesquisaCodContabil2", "Pesquisa Código Contábil"))
            QObject::connect(b, &QPushButton::clicked, &f, [&f, conta] {
                if (!f.logica().editando())
                    return;
                PedidoSelecaoMultipla p;
                p.selectPart = QStringLiteral(" SELECT  Cod_Reduz as Codigo, Nome as Descricao FROM Contas ");
                p.wherePart = QStringLiteral(" Where filial=:Filial");
                p.parametros[QStringLiteral("Filial")] =
                    instalacoes::CliforContasDaFilial3.contains(contexto().FatModNf) ? 3 : contexto().FilialAtual;
                p.colunaCodigo = QStringLiteral("Cod_Reduz");
                p.colunaDescricao = QStringLiteral("Nome");
                p.maximo = 1;
                QLineEdit escolha;
                executaComAviso([&] {
                    bancoEmpresa().garanteTabela(QStringLiteral("Contas"));
                    if (PesquisaSelecaoMultipla(nullptr, p, &escolha) && !escolha.text().isEmpty())
                        alvoEdit(conta)(escolha.text());
                });
            });
    if (QPushButton* w = botao(f, "LbCgcEndereco", "W", "Button15", "Consulta Sintegra"))
        QObject::connect(w, &QPushButton::clicked, &f, [&f, cgc] {
            QLineEdit* uf = edit(f, "EdEstado");
            if (cgc)
                QGuiApplication::clipboard()->setText(cgc->text());
            AbreConsultaSintegra(uf ? uf->text().toUpper() : QString());
        });
}

} // namespace krav
