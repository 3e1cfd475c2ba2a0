import QtQuick
import QtTest
import TestWaits
import KeltoUI
import Veskara.Sidebar

// The sidebar's row on its own: tag dots and "+n" with their popup, badge, chevron, working dots.
Item {
    id: root
    width: 300
    height: 400

    Component {
        id: rowComponent
        SidebarRow {
            width: 260
            title: "Planung"
        }
    }

    TestCase {
        name: "SidebarRow"
        when: windowShown

        function make(properties) {
            const row = createTemporaryObject(rowComponent, root, properties)
            verify(row)
            waitForRendering(row)
            return row
        }
        function tags(count) {
            const out = []
            for (let i = 0; i < count; ++i) out.push({ id: "t" + i, name: "Tag " + i, colorIndex: i })
            return out
        }
        function shown(item, name, out) {
            if (!item.visible) return out
            if (item.objectName === name) out.push(item)
            for (let i = 0; i < item.children.length; ++i) shown(item.children[i], name, out)
            return out
        }

        function test_tagDots_data() {
            return [
                { tag: "none", count: 0, dots: 0, more: "" },
                { tag: "one", count: 1, dots: 1, more: "" },
                { tag: "three", count: 3, dots: 3, more: "" },
                { tag: "four", count: 4, dots: 3, more: "+1" },
                { tag: "twelve", count: 12, dots: 3, more: "+9" },
            ]
        }
        function test_tagDots(data) {
            const row = make({ tags: tags(data.count) })
            const cluster = findChild(row, "tagCluster")
            if (data.count > 0)
                verify(cluster.visible)
            else
                compare(cluster, null)
            const dots = shown(row, "tagDot", [])
            compare(dots.length, data.dots)
            // Each dot in its tag's colour, in the given order.
            for (let i = 0; i < dots.length; ++i)
                verify(Qt.colorEqual(dots[i].color, TagPalette.color(i, Tokens.dark)), "dot " + i)
            const more = shown(row, "moreTagCount", [])
            compare(more.length > 0 ? more[0].text : "", data.more)
            if (data.count > 0) {
                const names = tags(data.count).map((t) => t.name).join(", ")
                compare(cluster.Accessible.name, "Tags: " + names)
            }
        }

        // The popup lists every tag; picking one closes it and reports that tag, not a click on
        // the row.
        function test_pickingATagInThePopup() {
            const row = make({ tags: tags(5) })
            const picked = createTemporaryObject(spyComponent, root, { target: row, signalName: "tagPicked" })
            const activated = createTemporaryObject(spyComponent, root, { target: row, signalName: "activated" })
            const cluster = findChild(row, "tagCluster")
            // Made at the first press.
            compare(findChild(cluster, "tagPopup"), null)
            mouseClick(cluster)
            const popup = findChild(cluster, "tagPopup")
            tryVerify(() => popup.opened)
            const chips = []
            const stack = [popup.contentItem]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.modelData !== undefined && item.name !== undefined) chips.push(item)
                for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
            }
            compare(chips.map((c) => c.name).sort(), ["Tag 0", "Tag 1", "Tag 2", "Tag 3", "Tag 4"])
            const fourth = chips.filter((c) => c.name === "Tag 3")[0]
            mouseClick(fourth)
            tryVerify(() => !popup.visible)
            compare(picked.count, 1)
            compare(picked.signalArguments[0][0], "t3")
            compare(activated.count, 0)
        }

        function test_badge_data() {
            return [
                { tag: "negative", badge: -2, shown: false },
                { tag: "zero", badge: 0, shown: false },
                { tag: "one", badge: 1, shown: true },
                { tag: "many", badge: 128, shown: true },
            ]
        }
        function test_badge(data) {
            const row = make({ badge: data.badge, trailing: "09:30" })
            const badge = findChild(row, "badge")
            if (!data.shown)
                compare(badge, null)
            else {
                verify(badge.visible)
                compare(badge.children[0].text, String(data.badge))
                verify(badge.width >= 18 && badge.height === 16)
                verify(Qt.colorEqual(badge.color, Tokens.ribbon))
                // Beside the trailing text, inside the row.
                verify(badge.mapToItem(row, badge.width, 0).x <= row.width)
            }
        }

        // Pressing the trailing count does what pressing the title does.
        function test_trailingPressActsAsTheTitle() {
            const row = make({ badge: 3, trailing: "09:30" })
            const activated = createTemporaryObject(spyComponent, root, { target: row, signalName: "activated" })
            const badge = findChild(row, "badge")
            mouseClick(badge)
            compare(activated.count, 1)
            mouseClick(row, 40, row.height / 2)
            compare(activated.count, 2)
        }

        function test_chevron_data() {
            return [
                { tag: "none", disclosure: -1, shown: false },
                { tag: "collapsed", disclosure: 0, shown: true, name: "Projekte ausklappen", rotation: 0 },
                { tag: "open", disclosure: 1, shown: true, name: "Projekte einklappen", rotation: 90 },
            ]
        }
        function test_chevron(data) {
            const row = make({ disclosure: data.disclosure, symbol: "folder" })
            const toggled = createTemporaryObject(spyComponent, root, { target: row, signalName: "disclosureToggled" })
            const activated = createTemporaryObject(spyComponent, root, { target: row, signalName: "activated" })
            const chevron = findChild(row, "chevron")
            if (!data.shown) {
                compare(chevron, null)
                return
            }
            verify(chevron.visible)
            compare(chevron.Accessible.name, data.name)
            compare(chevron.children[0].rotation, data.rotation)
            mouseClick(chevron)
            compare(toggled.count, 1)
            compare(activated.count, 0)
        }

        // The dots follow the title, light up in turn and are hidden from screen readers.
        function test_workingDots() {
            const quiet = make({})
            compare(findChild(quiet, "workingDots"), null)
            const row = make({ workingDots: true, muted: true })
            const dots = findChild(row, "workingDots")
            verify(dots.visible)
            verify(dots.Accessible.ignored)
            const texts = []
            for (let i = 0; i < dots.children.length; ++i)
                if (dots.children[i].text === "." && dots.children[i].visible) texts.push(dots.children[i])
            compare(texts.length, 3)
            verify(Qt.colorEqual(texts[0].color, Tokens.graphite))
            const lit = () => texts.filter((t) => t.opacity > 0.5).length
            const seen = {}
            tryVerify(() => { seen[lit()] = true; return Object.keys(seen).length >= 2 }, 60000)
        }

        // Shown on screen: it and every item above it up to the row visible, and not faded out.
        function onScreen(item, row) {
            for (let i = item; i && i !== row; i = i.parent)
                if (!i.visible || i.opacity === 0) return false
            return true
        }

        // What most rows never show is made the first time their row shows them, then kept
        // (hidden again when no longer wanted).
        function test_rarelyShownItemsAreMadeWhenFirstShown_data() {
            return [
                { tag: "chevron", name: "chevron", set: { disclosure: 0 }, reset: { disclosure: -1 } },
                { tag: "symbol", name: "symbol", set: { symbol: "folder" }, reset: { symbol: "" } },
                { tag: "warning bar", name: "warningBar", set: { warning: "Aufnahme wurde unterbrochen" }, reset: { warning: "" } },
                { tag: "working dots", name: "workingDots", set: { workingDots: true }, reset: { workingDots: false } },
                { tag: "tag cluster", name: "tagCluster", set: { tags: tags(2) }, reset: { tags: [] } },
                { tag: "badge", name: "badge", set: { badge: 4 }, reset: { badge: 0 } },
                { tag: "insertion line", name: "insertionLine", set: { insertionLine: true }, reset: { insertionLine: false } },
                { tag: "drop highlight", name: "dropHighlight", set: { dropHighlight: true }, reset: { dropHighlight: false } },
            ]
        }
        function test_rarelyShownItemsAreMadeWhenFirstShown(data) {
            const row = make({ trailing: "09:30" })
            compare(findChild(row, data.name), null)
            for (const key in data.set) row[key] = data.set[key]
            const made = findChild(row, data.name)
            verify(made)
            tryVerify(() => onScreen(made, row) && made.opacity === 1)
            for (const key in data.reset) row[key] = data.reset[key]
            tryVerify(() => !onScreen(made, row))
            compare(findChild(row, data.name), made)
            for (const key in data.set) row[key] = data.set[key]
            tryVerify(() => onScreen(made, row) && made.opacity === 1)
        }

        // Made one after the other in any order, the items stand where a row made with all of
        // them shows them: chevron, symbol, warning bar, title, tags, badge, trailing text.
        function test_itemsMadeLaterTakeTheirPlaces() {
            const all = { disclosure: 1, symbol: "folder", warning: "W", tags: tags(2), badge: 3, trailing: "09:30" }
            const whole = make(all)
            const late = make({ trailing: "09:30" })
            for (const key of ["badge", "tags", "warning", "symbol", "disclosure"]) late[key] = all[key]
            waitForRendering(late)
            for (const name of ["chevron", "symbol", "warningBar", "tagCluster", "badge"]) {
                const a = findChild(whole, name), b = findChild(late, name)
                compare(b.mapToItem(late, 0, 0).x, a.mapToItem(whole, 0, 0).x, name)
                compare(b.width, a.width, name)
            }
            const xs = ["chevron", "symbol", "warningBar", "tagCluster", "badge"].map((n) => findChild(late, n).mapToItem(late, 0, 0).x)
            for (let i = 1; i < xs.length; ++i) verify(xs[i - 1] < xs[i], "in order: " + xs)
        }

        // A drop highlight made when the row is first targeted still fades in.
        function test_theFirstDropHighlightFadesIn() {
            const row = make({ neutralHighlight: true })
            row.dropHighlight = true
            const highlight = findChild(row, "dropHighlight")
            verify(highlight.opacity < 1, "shown at once, without its fade")
            tryCompare(highlight, "opacity", 1)
        }

        // The row's tip is made with its first text; the row reads it as its description, before
        // and after (not the trailing text).
        function test_theRowsTipIsMadeWithItsText() {
            const row = make({ trailing: "09:30" })
            compare(findChild(row, "rowTip"), null)
            compare(row.Accessible.description, "")
            row.help = "2 überfällige Aufgaben"
            const tip = findChild(row, "rowTip")
            verify(tip)
            compare(tip.parent, row)
            compare(tip.text, "2 überfällige Aufgaben")
            compare(row.Accessible.description, "2 überfällige Aufgaben")
            const made = make({ help: "Hilfe", trailing: "09:30" })
            compare(findChild(made, "rowTip").text, "Hilfe")
            compare(made.Accessible.description, "Hilfe")
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }
    }
}
