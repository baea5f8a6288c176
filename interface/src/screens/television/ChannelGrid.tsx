import type { ReactNode } from 'react';
import type { LiveChannel } from '../../client/live';
import { mediaGridColumns } from '../../shell/layoutRules';
import { VirtualGridRows } from '../../shell/VirtualGridRows';
import { useWindowWidth } from '../../shell/windowSize';
import { CHANNEL_CARD_HEIGHT, LiveChannelCard } from './LiveChannelCard';

const CELL_PADDING = 8;
const ROW_HEIGHT = CHANNEL_CARD_HEIGHT + 2 * CELL_PADDING;

interface ChannelGridProps {
  channels: readonly LiveChannel[];
  footer: ReactNode;
  onEndReached: () => void;
}

// Only the rows near the visible area are built. A change of the column count lays the grid out
// anew from its first row.
export function ChannelGrid({ channels, footer, onEndReached }: ChannelGridProps) {
  const columns = mediaGridColumns(useWindowWidth());
  return (
    <VirtualGridRows
      key={columns}
      grid="channels"
      items={channels}
      columns={columns}
      rowHeight={ROW_HEIGHT}
      footer={footer}
      onEndReached={onEndReached}
      rowStyle={{
        display: 'grid',
        gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`,
        // Rows fill from the left, as every grid of the application does.
        direction: 'ltr',
      }}
      renderRow={(row) =>
        row.map((channel) => (
          <div key={channel.id} dir="rtl" style={{ padding: CELL_PADDING, minWidth: 0 }}>
            <LiveChannelCard channel={channel} />
          </div>
        ))
      }
    />
  );
}
