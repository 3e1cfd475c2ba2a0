import QtQuick
import KeltoUI
import Veskara.IntegrationSettings

// The delivery section and its sheets for a person to look at; `scene` sets up one picture.
Rectangle {
    id: gallery
    color: Tokens.paper

    Loader {
        id: loader
        x: 120
        y: 20
        width: 640
        active: false
        sourceComponent: DeliverySection {}
    }

    Loader {
        id: costsLoader
        x: 120
        y: 20
        width: 640
        active: false
        sourceComponent: CostSettingsView {}
    }

    function scene(name) {
        loader.active = false;
        costsLoader.active = false;
        if (name === "") return;
        if (name.startsWith("costs")) {
            costsLoader.active = true;
            return;
        }
        loader.active = true;
        const section = loader.item;
        const targets = galleryFixture.targets();
        const byKind = kind => targets.filter(t => t.kind === kind)[0];
        if (name === "recipe") {
            section.recipeSheet.recipeState.useCase = "assignTasks";
            section.recipeSheet.recipeState.service = "make";
            section.recipeSheet.open();
        } else if (name === "webhook" || name === "webhook-advanced") {
            section.editStored(byKind("webhook").id);
            if (name === "webhook-advanced") section.targetSheet.advancedOpen = true;
        } else if (name === "slack") {
            section.editNew("slack", "custom", "Slack");
        } else if (name === "teams") {
            section.editStored(byKind("teams").id);
            section.targetSheet.sheetState.url = "http://example.com/x";
            section.targetSheet.sheetState.save();
        } else if (name === "notion") {
            section.editStored(byKind("notion").id);
        }
    }
}
