import QtQuick
import QtTest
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
            compare(cluster.visible, data.count > 0)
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
            compare(badge.visible, data.shown)
            if (data.shown) {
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
            compare(chevron.visible, data.shown)
            if (!data.shown) return
            compare(chevron.Accessible.name, data.name)
            compare(chevron.children[0].rotation, data.rotation)
            mouseClick(chevron)
            compare(toggled.count, 1)
            compare(activated.count, 0)
        }

        // The dots follow the title, light up in turn and are hidden from screen readers.
        function test_workingDots() {
            const quiet = make({})
            verify(!findChild(quiet, "workingDots").visible)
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
            tryVerify(() => { seen[lit()] = true; return Object.keys(seen).length >= 2 }, 2000)
        }

        Component {
            id: spyComponent
            SignalSpy {}
        }
    }
}
