/*
 * Edits the current branch in place: its main row, a complement row and the configuration row of
 * the running module, shown on one form of four pages. configFilial binds each edit to a row;
 * FilialLogica locks the three rows on entry and posts them in one transaction, with guarda and
 * devolve carrying the typed values across a rollback. The main and complement tables belong to
 * the shared DMFilial module, the configuration table to the logic. TFoCadFilial adds the logo,
 * whose buttons go through the logic and redraw the picture after a change.
 */
#include "registries/TFoCadFilial.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "registries/ajudas_endereco.h"
#include "services/falha_gravacao.h"
#include "services/registro.h"
#include "ui/campo_dados.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace krav {

// The name is trimmed and upper-cased first, so " estoque " gives Estoqcfg, and an empty name
// counts as FATURAMENTO. An unknown module gives an empty string, which entraEdicaoNoLugar reports
// as an error.
QString tabelaConfiguracaoModulo(const QString& nomeSistema)
{
    const QString n = nomeSistema.trimmed().toUpper();
    if (n.isEmpty() || n == QLatin1String("FATURAMENTO") || n == QLatin1String("SISTEMA INTEGRADO"))
        return QStringLiteral("FATURCFG");
    if (n == QLatin1String("ESTOQUE"))
        return QStringLiteral("Estoqcfg");
    if (n == QLatin1String("ESCRITA"))
        return QStringLiteral("Escricfg");
    if (n == QLatin1String("CONTABILIDADE"))
        return QStringLiteral("CONTCFG");
    return QString();
}

namespace {

// Keys of the two extra cursors. A field names one of them in its cursor member; fields of the
// main row name none.
const QString kComplemento = QStringLiteral("Filial2");
const QString kConfiguracao = QStringLiteral("Conf");

ConfigCadastro configFilial()
{
    registraTabelasFilial();
    ConfigCadastro c;
    c.classe = QStringLiteral("TFoCadFilial");
    c.nomeForm = QStringLiteral("FoCadFilial");
    c.titulo = QStringLiteral("Cadastro de Filiais");
    c.tabela = QStringLiteral("Filial");
    // The screen works on the data module's own table, so its position and edit state are shared
    // with other users of DMFilial.
    c.tabelaDoModulo = [] () -> Table& { return DMFilial().TFilial; };
    c.emLugar = true;
    c.senhaAbertura = 9;
    c.momentoSenha = MomentoSenha::NaExibicao;
    c.senhaGravarAlteracao = 51;
    c.campoFoco = QStringLiteral("NOME");
    c.enterProximoControle = true;
    c.paginasRolaveis = true;
    c.paginas = {{QStringLiteral("Cadastro")}, {QStringLiteral("Tributação")}, {QStringLiteral("Contabil")},
                 {QStringLiteral("EFD")}};
    // The complement and configuration rows are positioned and held by the
    // screen itself (from show to close), so they carry no key here.
    c.cursores[kComplemento] = {[](CadastroLogica&) -> Table* { return &DMFilial().TDadosFilialCompl; }, QString()};
    // The cast relies on FilialLogica being the only logic built from this configuration. The
    // table behind conf() is first created on entering edit.
    c.cursores[kConfiguracao] = {[](CadastroLogica& l) -> Table* { return static_cast<FilialLogica&>(l).conf(); },
                                QString()};

    // The helpers below read this by reference: a field lands on the page named last, so a new one
    // must go under the right assignment.
    QString pagina;
    auto campo = [&](const char* nome, const char* controle, const char* rotulo) -> CampoCadastro& {
        // The reference points into c.campos and may dangle once another field is added, so each
        // field is finished within one expression.
        CampoCadastro& e = acrescentaCampo(c.campos, nome, controle, rotulo);
        e.pagina = pagina;
        return e;
    };
    auto marca = [&](const char* nome, const char* controle, const char* rotulo) -> CampoCadastro& {
        CampoCadastro& e = campo(nome, controle, rotulo);
        e.tipo = TipoControle::Check;
        return e;
    };
    // "S"/"N" flags of the row.
    auto sn = [&](const char* nome, const char* controle, const char* rotulo) -> CampoCadastro& {
        return caixaSN(campo(nome, controle, rotulo));
    };
    // Moves a field from the main row to one of the extra cursors.
    auto de = [](CampoCadastro& e, const QString& cursor) -> CampoCadastro& {
        e.cursor = cursor;
        return e;
    };
    auto lista = [](CampoCadastro& e, std::initializer_list<const char*> itens) {
        e.tipo = TipoControle::ComboFixo;
        for (const char* i : itens) {
            const QString texto = QString::fromUtf8(i);
            // Pairs the shown text with the part before its first space: "1 - Simples Nacional"
            // gives 1 and "00 - Sociedade empresária em geral" gives 00. An item must therefore
            // start with its code and a space.
            e.opcoes.push_back({texto, texto.section(QLatin1Char(' '), 0, 0)});
        }
    };

    pagina = QStringLiteral("Cadastro");
    campo("NOME", "DbeNome", "Nome");
    campo("Fantasia1", "DbeFantasia", "Fantasia");
    campo("FIL_ENDERE", "DbeEndereco", "Endereço");
    campo("FIL_NUMERO", "DbeNumero", "Numero");
    campo("FIL_CIDADE", "DbeCidade", "Cidade");
    campo("CodMunicipio", "DbeCodMunicipio", "Cod.Municipio");
    campo("FIL_ESTADO", "DbeEstado", "Estado");
    campo("FIL_CEP", "DbeCep", "Cep");
    campo("FIL_BAIRRO", "DbeBairro", "Bairro");
    campo("CGC", "DbeCnpj", "Cnpj");
    campo("INSCEST", "DbeInscEst", "Insc.Est.");
    campo("INSCMUN", "DbeInscMun", "Insc.Muni.");
    campo("IeSubstTributaria", "DbeIeSubstTributaria", "Insc.Est. Subs T").dica =
        QStringLiteral("informar a IE ST, sem formatação ou máscara, quando praticar alguma operação como substituto "
                       "tributário");
    campo("FIL_FAX", "DbeFax", "Fax");
    campo("FIL_FONE", "DbeFone", "DDD \\ Fone");
    campo("DATAPROCES", "DbeDataGlobal", "Data global").tipo = TipoControle::Data;
    // The one field on this form that lives in the module's configuration row.
    de(campo("Data", "EdDataSistema", "Data sistema"), kConfiguracao).tipo = TipoControle::Data;
    campo("Email", "DbeEmail", "Email");
    campo("Site_HomePage", "DbeSite", "Site");
    campo("Banco", "DbeBanco", "Banco");
    campo("Agencia", "DbeAgencia", "Agência");
    campo("Conta", "DbeConta", "Conta");
    campo("Cod_CNAE", "DbeCnae", "CNAE");
    marca("TermServ", "DbcTermServ", "Terminal Service");
    marca("FechaCaixa", "DbcFechaCaixa", "Com Fechamento de Caixa");
    sn("MAOOBRA", "CkMaoObra", "Usa Mão de Obra");
    sn("USAMETRCUB", "CkUsaM3", "Usa M3").dica = QStringLiteral("Marcar para utilização de metro cubico na emissão de nota fiscal");

    pagina = QStringLiteral("Tributação");
    campo("PERTRIBFRE", "DbePerTribFre", "% icms frete");
    campo("PercIcmsSimples", "DbePercIcmsSimples", "% icms simples");
    campo("PERC_ISSQN", "DbePercIssqn", "% ISSQN");
    campo("Perc_MP135", "DbePercMp135", "% MP135");
    campo("PERC_IRRF", "DbePercIrrf", "% IRRF");
    campo("FATQTITNF", "DbeMaxItNf", "Max It NF").dica =
        QStringLiteral("Digite aqui a quantidade máxima de itens a serem lançados no faturamento");
    campo("Per_Cofins", "DbePerCofins", "% Cofins");
    campo("Per_Pis", "DbePerPis", "% Pis");
    marca("Simples", "DbcSimples", "Optante pelo Simples");
    lista(campo("Crt_CodRegTributario", "CbCrt", "CRT-Cod Reg T"),
          {"1 - Simples Nacional", "2 - Simples Nacional - excesso de sublimite da receita bruta", "3 - Regime Normal"});
    de(campo("Cod_municipal_servicos", "EdCodMunicipalServicos", "Cod. Municipal Serviços"), kComplemento);

    pagina = QStringLiteral("Contabil");
    de(campo("SpedCTB_Sign_Nome", "EdSignNome", "Nome Responsavel - Assinar arquivos digitais (Sped)"), kComplemento);
    de(campo("SpedCTB_Sign_Cpf", "EdSignCpf", "Cpf Responsável"), kComplemento);
    de(campo("SpedCTB_NatLivro", "EdNatLivro", "Natureza Livro (Sped Contabil)"), kComplemento);
    de(campo("SpedCTB_NumLivro", "EdNumLivro", "Num. Livro"), kComplemento);
    de(campo("DataArqConstitutivos", "EdDataArqConstitutivos", "Data Arq Constitutivos"), kComplemento).tipo =
        TipoControle::Data;
    de(campo("Nire", "EdNire", "Nire"), kComplemento);

    pagina = QStringLiteral("EFD");
    lista(de(campo("SpedEFD_IndNatPessJur", "CbIndNatPessJur", "Indicador da natureza da pessoa jurídica"), kComplemento),
          {"00 - Sociedade empresária em geral", "01 - Sociedade cooperativa",
           "02 - Entidade sujeita ao PIS/Pasep exclusivamente com base na Folha de Salários"});
    lista(de(campo("SpedEFD_AtivPredom", "CbAtivPredom", "Indicador de tipo de atividade preponderante"), kComplemento),
          {"0 - Industrial ou equiparado a industrial;", "1 - Prestador de serviços;", "2 - Atividade de comércio;",
           "3 - Atividade financeira;", "4 - Atividade imobiliária;", "9 - Outros."});
    return c;
}

/// A cursor's typed row, to be put back after a rolled-back save.
struct LinhaDigitada {
    // Not owned; the table must outlive the save attempt.
    DataSet* ds;
    // Tells devolve to append again instead of editing the row the cursor stands on.
    bool inclusao;
    std::vector<std::pair<QString, QVariant>> valores;
};

// Has to run before Post, which ends the edit state and with it the knowledge that the row was
// new. Fields of kinds other than Dados are left out, so devolve does not try to write them.
LinhaDigitada guarda(DataSet& ds)
{
    LinhaDigitada l{&ds, ds.State() == dsInsert, {}};
    for (int i = 0; i < ds.FieldCount(); ++i) {
        Field& f = ds.Fields(i);
        if (f.FieldKind() == TipoDeCampo::Dados)
            l.valores.emplace_back(f.FieldName(), f.Value());
    }
    return l;
}

/// Back in edit with what was typed: a posted (and rolled back) row is read
/// again and locked, a new one appended again.
void devolve(const LinhaDigitada& l)
{
    DataSet& ds = *l.ds;
    // A row whose Post failed or was never reached is still in edit and keeps its state; only rows
    // already posted need reopening.
    if (!ds.emEdicao()) {
        ds.Refresh();
        if (l.inclusao || ds.IsEmpty())
            ds.Append();
        else
            ds.Edit();
    }
    // Comparing first leaves fields that already hold the typed value unassigned.
    for (const auto& [nome, valor] : l.valores)
        if (ds[nome].Value() != valor)
            ds[nome].SetValue(valor);
}

} // namespace

FilialLogica::FilialLogica() : CadastroLogica(configFilial())
{
    // Kept as a replaceable function, so the choice of a file is separate from the logo methods.
    // Cancelling the dialog gives an empty name, which those methods take as nothing to do.
    escolheArquivo = [](bool salvar) {
        const QString filtro = QStringLiteral("Bitmaps (*.bmp);;Imagens (*.bmp *.png *.jpg *.jpeg)");
        return salvar ? QFileDialog::getSaveFileName(nullptr, QStringLiteral("Salvar Logo"), QString(), filtro)
                      : QFileDialog::getOpenFileName(nullptr, QStringLiteral("Escolher Logo"), QString(), filtro);
    };
}

FilialLogica::~FilialLogica()
{
    if (conf_) {
        // An exception leaving a destructor would end the program, so a failing Close is
        // swallowed.
        try {
            conf_->Close();
        } catch (...) {
        }
    }
}

// Works at any stage of a half-finished entry: conf_ may still be null, and tables that are closed
// or not in edit are skipped.
void FilialLogica::soltaTudo()
{
    for (DataSet* ds : std::initializer_list<DataSet*>{conf_.get(), &DMFilial().TDadosFilialCompl, &Tabela})
        if (ds && ds->Active() && ds->emEdicao())
            ds->Cancel();
}

// Locks the main row, then the complement, then the configuration. When a later step fails, the
// edits already begun are cancelled, so the screen enters edit with all three rows or with none.
bool FilialLogica::entraEdicaoNoLugar()
{
    TDMFilial& dm = DMFilial();
    const int filial = contexto().FilialAtual;
    // The shared table is moved only when it does not already stand on the current branch.
    if (!Tabela.Active() || Tabela.IsEmpty() || Tabela[QStringLiteral("Filial")].AsInteger() != filial) {
        if (!dm.PosicionaFilial(filial)) {
            dialogos().erro(QStringLiteral("Filial %1 não cadastrada").arg(filial));
            return false;
        }
    }
    // Settled before the first lock, so an unknown module leaves nothing to undo.
    const QString nomeConf = tabelaConfiguracaoModulo(contexto().NomeSistema);
    if (nomeConf.isEmpty()) {
        dialogos().erro(QStringLiteral("Módulo sem tabela de configuração: %1").arg(contexto().NomeSistema));
        return false;
    }
    bool pronto = false;
    try {
        if (!TravaRegistro(Tabela))
            return false;
        Table& compl_ = dm.TDadosFilialCompl;
        if (!compl_.Active())
            compl_.Open();
        // A missing complement starts as a new row tied to the branch by its number. It stays
        // pending until the user saves, so cancelling drops it.
        if (compl_.IsEmpty()) {
            compl_.Append();
            compl_[QStringLiteral("Filial")].SetValue(Tabela[QStringLiteral("Filial")].Value());
        } else if (!TravaRegistro(compl_)) {
            soltaTudo();
            return false;
        }
        // Gives the check box a definite state. It changes the row, so it must follow the lock.
        if (Tabela[QStringLiteral("Simples")].IsNull())
            Tabela[QStringLiteral("Simples")].SetAsBoolean(false);

        // The table object is reused until the module calls for another table name; the old one is
        // closed before it is replaced.
        if (!conf_ || conf_->TableName().compare(nomeConf, Qt::CaseInsensitive) != 0) {
            if (conf_)
                conf_->Close();
            conf_ = std::make_unique<Table>(nomeConf, &Tabela.banco());
            conf_->Name = QStringLiteral("TConf");
        }
        conf_->Open();
        if (!conf_->Locate(QStringLiteral("Filial"), filial)) {
            // Kept even when the user cancels: the module needs its row.
            conf_->Append();
            (*conf_)[QStringLiteral("Filial")].SetAsInteger(filial);
            // Posted at once and then locked below like a row that was already there. If posting
            // fails, the new row is cancelled before the other two are let go.
            if (!GravaRegistro(*conf_)) {
                conf_->Cancel();
                soltaTudo();
                return false;
            }
        }
        if (!TravaRegistro(*conf_)) {
            soltaTudo();
            return false;
        }
        pronto = true;
    } catch (...) {
        // Releases the other rows before the exception travels on, so a failed entry does not
        // leave the shared tables in edit.
        soltaTudo();
        throw;
    }
    return pronto;
}

bool FilialLogica::gravaEdicao()
{
    // The three rows are one save: either all of them are written or, after
    // the rollback, the screen stays in edit with what was typed.
    Table& compl_ = DMFilial().TDadosFilialCompl;
    std::vector<LinhaDigitada> digitadas;
    // Collected as main, complement, configuration, an order both loops below depend on. A table
    // not in edit is neither posted nor restored.
    for (DataSet* ds : std::initializer_list<DataSet*>{&Tabela, &compl_, conf_.get()})
        if (ds && ds->emEdicao())
            digitadas.push_back(guarda(*ds));
    // Holds the name of the table being posted, so the failure message can tell which one was
    // refused. It sits outside the try because the handler needs it.
    QString tabela;
    try {
        // Declared inside the try, so an exception destroys it unconfirmed before the handler
        // starts; the rollback is over when devolve reads the rows again.
        Transacao tr(Tabela.banco());
        // The details first: a posted branch row reloads its details.
        for (auto l = digitadas.rbegin(); l != digitadas.rend(); ++l) {
            tabela = static_cast<Table*>(l->ds)->TableName();
            l->ds->Post();
        }
        tr.confirma();
        // What the branch choice copied into the working context changes
        // only when the branch is chosen again.
        dialogos().mostra(QStringLiteral("Saia do sistema para que as alterações tenham efeito!!!"));
        return true;
    } catch (const ErroBanco& e) {
        try {
            // Main row first this time: refreshing it reloads the details, which would undo values
            // already put back into them.
            for (const LinhaDigitada& l : digitadas)
                devolve(l);
        } catch (const std::exception& e2) {
            // When the restore fails too, the save error is shown first and the restore error
            // after it.
            mostraFalhaGravacao(tabela, e);
            dialogos().erro(QString::fromUtf8(e2.what()));
            return false;
        }
        mostraFalhaGravacao(tabela, e);
        return false;
    }
}

QByteArray FilialLogica::logo() { return Tabela[QStringLiteral("Logomarca")].AsBytes(); }

bool FilialLogica::EscolheLogo(const QString& arquivo)
{
    // No message here: an empty name means the user cancelled the choice, and outside edit there
    // is no row to change.
    if (arquivo.isEmpty() || !editando())
        return false;
    QImage imagem;
    if (!imagem.load(arquivo)) {
        dialogos().erro(QStringLiteral("O arquivo %1 não é uma imagem válida.").arg(QFileInfo(arquivo).fileName()));
        return false;
    }
    QByteArray bmp;
    QBuffer saida(&bmp);
    saida.open(QIODevice::WriteOnly);
    // Encoded again in memory, so a chosen PNG or JPEG is also stored as bitmap bytes.
    if (!imagem.save(&saida, "BMP")) {
        dialogos().erro(QStringLiteral("Não foi possível converter %1 em bitmap.").arg(QFileInfo(arquivo).fileName()));
        return false;
    }
    // Changes only the row in edit; the picture reaches the database with gravaEdicao.
    return executaComAviso([&] { Tabela[QStringLiteral("Logomarca")].SetAsBytes(bmp); });
}

// Only reads the row, so unlike the other two logo actions it does not ask for edit mode.
bool FilialLogica::SalvaLogo(const QString& arquivo)
{
    if (arquivo.isEmpty())
        return false;
    const QByteArray bytes = logo();
    if (bytes.isEmpty())
        return false;
    QFile f(arquivo);
    // Catches a failed open, a short write and, through flush, errors that appear only when
    // buffered data reaches the disk.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        dialogos().erro(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString()));
        // Removes a partly written picture. If the open itself failed, a file already under that
        // name is left alone.
        if (f.isOpen())
            f.remove();
        return false;
    }
    return true;
}

bool FilialLogica::LimpaLogo()
{
    if (!editando())
        return false;
    if (dialogos().confirma(
            QStringLiteral("Tem certeza de que deseja remover a imagem de logomarca da filial selecionada ?"),
            Botao::Ok | Botao::Cancelar)
        != Botao::Ok)
        return false;
    // Clears the column in the pending row; cancelling the edit brings the stored picture back.
    return executaComAviso([&] { Tabela[QStringLiteral("Logomarca")].Clear(); });
}

// ================================================================ window

TFoCadFilial::TFoCadFilial(QWidget* parent) : FormCadastro(std::make_unique<FilialLogica>(), parent)
{
    acrescentaPesquisaMunicipio(*this, QStringLiteral("DbeCodMunicipio"), QStringLiteral("CodMunicipio"));
    // Relies on the base constructor having built the pages under these object names. Without the
    // page, the label and buttons become children of the window and join no layout.
    QWidget* pagina = findChild<QWidget*>(QStringLiteral("Pagina_Cadastro"));
    auto* caixa = pagina ? qobject_cast<QVBoxLayout*>(pagina->layout()) : nullptr;
    ImagemLogo = new QLabel(pagina ? pagina : this);
    ImagemLogo->setObjectName(QStringLiteral("ImagemLogo"));
    ImagemLogo->setToolTip(
        QStringLiteral("Clique com o botão direito do mouse para mais opções (somente arquivos Bitmap)"));
    ImagemLogo->setFixedSize(160, 80);
    // Stretches the picture to the fixed box without keeping its proportions: a 400 by 100 logo is
    // drawn at 160 by 80.
    ImagemLogo->setScaledContents(true);
    ImagemLogo->setFrameShape(QFrame::Box);
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Logotipo para relatórios :"), ImagemLogo->parentWidget()));
    linha->addWidget(ImagemLogo);
    auto botao = [&](const char* texto, const char* nome, void (TFoCadFilial::*acao)()) {
        auto* b = new QPushButton(QString::fromUtf8(texto), ImagemLogo->parentWidget());
        b->setObjectName(QString::fromLatin1(nome));
        // In a dialog an auto-default button answers to Enter, which this form uses to move to the
        // next control.
        b->setAutoDefault(false);
        linha->addWidget(b);
        connect(b, &QPushButton::clicked, this, acao);
    };
    botao("Escolher Logo", "Button3", &TFoCadFilial::Button3Click);
    botao("Salvar Logo", "Button4", &TFoCadFilial::Button4Click);
    botao("Limpar Logo", "Button5", &TFoCadFilial::Button5Click);
    linha->addStretch(1);
    if (caixa)
        caixa->addLayout(linha);
}

// With no row, or bytes that do not load, the pixmap stays null and clears the label, so an
// earlier picture does not linger.
void TFoCadFilial::mostraLogo()
{
    QPixmap p;
    if (logica().Tabela.Active() && !logica().Tabela.IsEmpty())
        p.loadFromData(filial().logo());
    ImagemLogo->setPixmap(p);
}

// Redraws on state changes because cancelling an edit restores the stored logo without any of the
// logo buttons being pressed.
void TFoCadFilial::estadoMudou(bool) { mostraLogo(); }

void TFoCadFilial::Button3Click()
{
    if (filial().EscolheLogo(filial().escolheArquivo(false)))
        mostraLogo();
}

// Nothing to redraw, as exporting leaves the row unchanged.
void TFoCadFilial::Button4Click() { filial().SalvaLogo(filial().escolheArquivo(true)); }

void TFoCadFilial::Button5Click()
{
    if (filial().LimpaLogo())
        mostraLogo();
}

} // namespace krav
