// The sign-in dialog (two typed fields, or the signed-in name with sign-out) and the not-signed-in notice
// that the achievement and leaderboard buttons open while nobody is signed in.
#include "game/scene/InterfaceScene.h"
#include "game/scene/screens/ScreenKit.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "game/services/SocialManager.h"
#include "game/ui/PauseMenuLogic.h"
#include "game/ui/SignInDialog.h"

using namespace screenkit;

namespace {

// Caption and box share this width, so the left-aligned caption starts on the same line as the
// left edge of the box under it.
constexpr float kFieldWidth = 760.0f;

// A caption over a field typed in the window, like the tournament board's name field.
ui::InputField& field(Engine& e, Transform& parent, const char* name, const char* captionKey, float y,
                      std::size_t limit) {
    // The joined name, such as "UserNameFieldCaption", is a temporary string; it lives until the
    // end of this statement, so the pointer from c_str() is valid during the call but must not be
    // kept after it.
    ui::Label& caption = localized(e, (std::string(name) + "Caption").c_str(), parent, captionKey, 42.0f, kSoft);
    caption.hAlign = ui::HAlign::Left;
    place(rt(caption), ui::Anchor::Top, 0.0f, y, kFieldWidth, 56.0f);
    ui::Button& box = ui::createButton(e, name, parent, "", 0.0f, Color::hex(0x000000, 0.35f), 26.0f, Palette::white);
    // The box hangs 64 below the caption's top: 56 for the caption and a gap of 8. With y = -180
    // the box runs from -244 down to -356, which leaves 44 before the next field's caption at
    // -400.
    place(rt(box), ui::Anchor::Top, 0.0f, y - 64.0f, kFieldWidth, 112.0f);
    ui::Label& typed = text(e, "Typed", box.transform(), "", 50.0f);
    typed.hAlign = ui::HAlign::Left;
    rt(typed).stretch(28.0f, 8.0f, 28.0f, 8.0f);
    auto& input = box.gameObject().addComponent<ui::InputField>();
    input.textComponent = &typed;
    input.characterLimit = limit;
    // The whole box is the touch target and passes the tap to the input field. The listener holds
    // a weak reference, so a tap that arrives after the field is gone does nothing.
    box.addListener([ref = input.weakAs<ui::InputField>()] {
        if (ui::InputField* f = ref.get()) f->activate();
    });
    return input;
}

void buildSignInDialog(Engine& e, ui::Canvas& canvas) {
    ui::Image& card = dialog(e, SignInDialogLogic::kObjectName, canvas.transform(), 900.0f, 1280.0f);
    card.color = kSolidCard;
    // dialog() hands back the inner card. Its parent is the root of the whole dialog, and that is
    // where the logic component goes.
    GameObject& root = card.transform().parent()->gameObject();
    Transform& c = card.transform();
    place(rt(localized(e, "Title", c, "Account", 84.0f, Palette::white, true)), ui::Anchor::Top, 0.0f, -40.0f, 800.0f,
          110.0f);

    // The form and the account panel both fill the card and overlap, so just one of them may be
    // active at a time. The title, message line and close button hang on the card itself and stay
    // visible with either.
    ui::RectTransform& form = ui::createElement(e, "SignInForm", c);
    form.stretch();
    ui::InputField& name = field(e, form.transform(), "UserNameField", "UserName", -180.0f, 32);
    ui::InputField& password = field(e, form.transform(), "PasswordField", "Password", -400.0f, 128);
    ui::Button& signIn = textButton(e, "SignInSubmitButton", form.transform(), "SignIn", 60.0f, true);
    place(rt(signIn), ui::Anchor::Top, 0.0f, -640.0f, 520.0f, 140.0f);
    // The spinner stands beside the submit button: the button reaches 260 to the right of the
    // centre and the spinner starts at 340 - 40 = 300. Both have their middle at -710 (-640 - 70
    // and -670 - 40).
    GameObject& busy = spinner(e, "SignInBusy", form.transform(), 80.0f, ui::Anchor::Top, 340.0f, -670.0f);
    busy.setActive(false);

    ui::RectTransform& account = ui::createElement(e, "AccountPanel", c);
    account.stretch();
    ui::Label& who = text(e, "AccountName", account.transform(), "", 56.0f, Palette::white, true);
    who.wrap = true;
    place(rt(who), ui::Anchor::Top, 0.0f, -230.0f, 800.0f, 180.0f);
    ui::Button& signOut = textButton(e, "SignOutButton", account.transform(), "SignOut", 60.0f, false);
    place(rt(signOut), ui::Anchor::Top, 0.0f, -470.0f, 520.0f, 140.0f);
    // The dialog starts out showing the form; the account panel is off until something switches it
    // on.
    account.gameObject().setActive(false);

    // Room for three lines: the services' reason may follow the player's line.
    ui::Label& message = text(e, "SignInMessage", c, "", 40.0f, kSoft);
    message.wrap = true;
    place(rt(message), ui::Anchor::Top, 0.0f, -810.0f, 800.0f, 240.0f);

    ui::Button& close = textButton(e, "SignInCloseButton", c, "Back", 60.0f, false);
    place(rt(close), ui::Anchor::Bottom, 0.0f, 50.0f, 420.0f, 140.0f);

    // The logic works only through the widgets assigned here, so a widget that is replaced or
    // rebuilt has to be assigned again.
    auto& logic = root.addComponent<SignInDialogLogic>();
    logic.userNameField = &name;
    logic.passwordField = &password;
    logic.formPanel = &form.gameObject();
    logic.accountPanel = &account.gameObject();
    logic.accountText = &who;
    logic.messageText = &message;
    logic.signInButton = &signIn;
    logic.busyIcon = &busy;
    onClick<SignInDialogLogic>(signIn, root, [](SignInDialogLogic& s) { s.OnSignInPressed(); });
    onClick<SignInDialogLogic>(signOut, root, [](SignInDialogLogic& s) { s.OnSignOutPressed(); });
    onClick<SignInDialogLogic>(close, root, [](SignInDialogLogic& s) { s.OnClosePressed(); });
}

void buildNotSignedInNotice(Engine& e, ui::Canvas& canvas) {
    ui::Image& card = dialog(e, "NotAuthenticated", canvas.transform(), 860.0f, 640.0f);
    card.color = kSolidCard;
    GameObject& notice = card.transform().parent()->gameObject();
    ui::Label& message = text(e, "NotAuthText", card.transform(), "", 56.0f);
    message.wrap = true;
    // The bottom margin of 220 keeps the text clear of the buttons, whose tops are at 50 + 140 =
    // 190.
    rt(message).stretch(50, 220, 50, 50);
    ui::Button& signIn = textButton(e, "NotAuthSignInButton", card.transform(), "SignIn", 58.0f, true);
    // The two buttons mirror each other around the centre: this one covers 15 to 375, the OK
    // button -375 to -15, which leaves a gap of 30 between them.
    place(rt(signIn), ui::Anchor::Bottom, 195.0f, 50.0f, 360.0f, 140.0f);
    ui::Button& ok = textButton(e, "NotAuthOkButton", card.transform(), "OK", 58.0f, false);
    place(rt(ok), ui::Anchor::Bottom, -195.0f, 50.0f, 360.0f, 140.0f);
    notice.setActive(false);

    // "Main" and its SocialManager have to exist before this runs. Without them the notice is
    // still built, but nothing holds a pointer to it and its OK button gets no listener.
    GameObject* main = e.find("Main");
    SocialManager* social = main != nullptr ? main->getComponent<SocialManager>() : nullptr;
    if (social != nullptr) {
        social->NotAuthenticated = &notice;
        social->NotAuthText = &message;
        onClick<SocialManager>(ok, *main, [](SocialManager& s) { s.DismissNotAuthenticated(); });
    }
    // The settings panel closes the notice with itself.
    if (GameObject* settings = e.findIncludingInactive("SettingsMenu"))
        if (auto* logic = settings->getComponent<SettingsMenuLogic>()) logic->NotAuthDialog = &notice;
    // The listener keeps just the engine pointer and looks up the manager and the dialog at the
    // moment of the tap. The dialog does not exist yet when this line runs, so it could not be
    // captured here. The notice is dismissed before the dialog opens, so the two do not stand on
    // top of each other.
    Engine* engine = &e;
    signIn.addListener([engine] {
        if (GameObject* m = engine->find("Main"))
            if (auto* s = m->getComponent<SocialManager>()) s->DismissNotAuthenticated();
        if (SignInDialogLogic* dialog = SignInDialogLogic::find(*engine)) dialog->Open();
    });
}

} // namespace

// The notice can be built before the dialog because its sign-in button searches for the dialog
// only when tapped.
void buildSignInScreens(Engine& e, ui::Canvas& canvas) {
    buildNotSignedInNotice(e, canvas);
    buildSignInDialog(e, canvas);
}
