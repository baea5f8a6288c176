import { memo, type ReactNode } from 'react';
import { mediaCardWidth, mediaGridColumns, tabContentWidth } from './layoutRules';
import { MediaCard } from './MediaCard';
import type { MediaCardItem } from './mediaCardText';
import { isTvApp } from './theme';
import { VirtualGridRows } from './VirtualGridRows';
import { useWindowWidth } from './windowSize';

const CELL_PADDING = 8;
// Poster (2 : 3) plus the card's fixed lines: 12 + 24 title, 2 + 18 meta, 8 below.
const CARD_TEXT_HEIGHT = 64;

export function mediaGridRowHeight(cardWidth: number): number {
  return cardWidth * 1.5 + CARD_TEXT_HEIGHT + 2 * CELL_PADDING;
}

interface MediaGridRowProps {
  items: readonly MediaCardItem[];
  columns: number;
  cardWidth: number;
}

// One row of the grid: equal cells filled from the left, each card keeping to the left of its cell.
function MediaGridRowView({ items, columns, cardWidth }: MediaGridRowProps) {
  const cells: ReactNode[] = [];
  for (let column = 0; column < columns; column += 1) {
    const item = items[column];
    cells.push(
      <div
        key={item ? item.id : `empty-${column}`}
        style={{ flex: '1 1 0', minWidth: 0, padding: CELL_PADDING, display: 'flex', justifyContent: 'flex-start' }}
      >
        {item ? <MediaCard item={item} width={cardWidth} /> : null}
      </div>,
    );
  }
  return <div style={{ display: 'flex', direction: 'ltr' }}>{cells}</div>;
}

// Rows are cut from the item list afresh on every scroll, so they compare by their items.
function sameRow(before: MediaGridRowProps, after: MediaGridRowProps): boolean {
  return (
    before.columns === after.columns &&
    before.cardWidth === after.cardWidth &&
    before.items.length === after.items.length &&
    before.items.every((item, index) => item === after.items[index])
  );
}

export const MediaGridRow = memo(MediaGridRowView, sameRow);

export interface MediaGridLayout {
  columns: number;
  cardWidth: number;
}

// Columns follow the window, card widths the tab content beside or above the bar.
export function useMediaGridLayout(): MediaGridLayout {
  const width = useWindowWidth();
  const columns = mediaGridColumns(width);
  return { columns, cardWidth: mediaCardWidth(tabContentWidth(width, isTvApp), columns) };
}

interface VirtualMediaGridProps {
  items: readonly MediaCardItem[];
  paddingTop: number;
  footer?: ReactNode;
  onEndReached?: () => void;
}

// Only the rows near the visible area are built, however many items there are. A change of the
// column count lays the grid out anew from its first row.
export function VirtualMediaGrid({ items, paddingTop, footer, onEndReached }: VirtualMediaGridProps) {
  const { columns, cardWidth } = useMediaGridLayout();
  return (
    <VirtualGridRows
      key={columns}
      grid="media"
      items={items}
      columns={columns}
      rowHeight={mediaGridRowHeight(cardWidth)}
      paddingTop={paddingTop}
      footer={footer}
      onEndReached={onEndReached}
      renderRow={(row) => <MediaGridRow items={row} columns={columns} cardWidth={cardWidth} />}
    />
  );
}
