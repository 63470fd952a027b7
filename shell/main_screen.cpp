// Placeholder until the main screen lands: the records exist, nothing is drawn.
#include "shell/main_screen.h"

WindowFrame MainFrame;
CheckBox CodeModeBox, HidePasswordBox;
GroupBox ActionGroup, OptionsGroup, ButtonsGroup, ProgressGroup, FilesGroup, InfoGroup,
    PasswordGroup;
TextLabel StatusLine;
TextLabel NameLabel, SizeLabel, AttrLabel, TimeLabel, DateLabel;
TextLabel PasswordPrompt, InputPathLabel, OutputPathLabel;
PathField InputPathField, OutputPathField;
PasswordField PasswordEntry;
PushButton StartButton, HelpButton, AboutButton, CloseButton;
ProgressBar RunProgress;

void BuildMainScreen() {}
void RedrawMainScreen() {}
