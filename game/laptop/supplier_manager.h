// The laptop's supplier panel: it shows the chosen supplier's picture, name and description.
// Its small record, SupplierUI (the three widgets), lives here beside it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace engine {
class Image;
class Text;
} // namespace engine

namespace game {

class SupplierDataHandler;

struct SupplierUI {
    engine::Ref<engine::Image> supplierImage;
    engine::Ref<engine::Text> supplierNameTxt;
    engine::Ref<engine::Text> supplierDetail;
};

class SupplierManager : public engine::Behaviour {
public:
    // The first one created keeps the place while it lives.
    static SupplierManager* instance();

    SupplierUI UI;

    void awake() override;
    void GetData(SupplierDataHandler* Data);

private:
    static engine::Ref<SupplierManager> s_instance;
};

} // namespace game
