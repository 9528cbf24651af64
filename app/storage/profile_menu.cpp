// The confirm button of the profile menus: the field texts come from the menu layer in the scene.

#include "core/controller.h"
#include "platform/scene.h"

namespace wordvane {

void main::UserSave()
{
    const std::string layerName = "Menu_" + std::to_string(stateMenu);
    Object* content = nullptr;
    for (Object* layer : menuLayers) {
        if (layer && layer->name() == layerName) {
            content = layer->Find("Area/ItemsArea/Viewport/Content");
        }
    }
    auto field = [content](const char* item) -> std::string {
        if (!content) {
            return {};
        }
        Object* row = content->Find(item);
        platform::InputField* input = row ? row->GetComponentInChildren<platform::InputField>() : nullptr;
        return input ? input->text() : std::string();
    };
    UserSaveFields(stateMenu == 111, field("Item_0"), field("Item_1"), field("Item_2"));
}

} // namespace wordvane
